// Turns fuzzer bytes into the NUL-terminated text the operations take, in a
// buffer of exactly that size, so that any read past the terminator is caught.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

struct FuzzText {
    std::unique_ptr<char[]> bytes;
    size_t length = 0;
};

// The bytes up to the first NUL (or all of them), from data[0..size).
inline FuzzText MakeText(const uint8_t* data, size_t size)
{
    FuzzText text;
    const void* nul = std::memchr(data, 0, size);
    text.length = nul ? static_cast<size_t>(static_cast<const uint8_t*>(nul) - data) : size;
    text.bytes.reset(new char[text.length + 1]);
    std::memcpy(text.bytes.get(), data, text.length);
    text.bytes[text.length] = '\0';
    return text;
}

// A field of exactly capacity bytes, filled with a marker.
inline std::unique_ptr<char[]> MakeField(size_t capacity)
{
    std::unique_ptr<char[]> field(new char[capacity]);
    std::memset(field.get(), 0x5A, capacity);
    return field;
}

#define FUZZ_CHECK(condition) \
    do {                      \
        if (!(condition))     \
            __builtin_trap(); \
    } while (0)
