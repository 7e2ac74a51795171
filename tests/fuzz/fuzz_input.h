// Turns fuzzer bytes into the NUL-terminated UTF-16 text the operations take,
// in a buffer of exactly that size, so that any read past the terminator is
// caught. Two bytes make a unit, low byte first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct FuzzText {
    std::unique_ptr<char16_t[]> units;
    size_t length = 0;
    size_t bytesUsed = 0;  // input bytes taken, the terminating unit included
    std::u16string Text() const { return std::u16string(units.get(), length); }
};

// The units up to the first zero unit (or all of them), from data[0..size).
inline FuzzText MakeText(const uint8_t* data, size_t size)
{
    FuzzText text;
    size_t count = 0;
    while (2 * count + 1 < size && (data[2 * count] | data[2 * count + 1]) != 0)
        ++count;
    text.length = count;
    text.bytesUsed = 2 * count + 2;
    text.units.reset(new char16_t[count + 1]);
    for (size_t i = 0; i < count; ++i)
        text.units[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
    text.units[count] = 0;
    return text;
}

// The text after another one in the same input.
inline FuzzText MakeTextAfter(const FuzzText& before, const uint8_t* data, size_t size)
{
    return before.bytesUsed < size ? MakeText(data + before.bytesUsed, size - before.bytesUsed) : MakeText(data, 0);
}

// count texts one after another in the same input (empty ones once it runs out).
inline std::vector<FuzzText> MakeTexts(const uint8_t* data, size_t size, size_t count)
{
    std::vector<FuzzText> texts;
    size_t used = 0;
    for (size_t i = 0; i < count; ++i) {
        texts.push_back(used < size ? MakeText(data + used, size - used) : MakeText(data, 0));
        used += texts.back().bytesUsed;
    }
    return texts;
}

// A field of exactly capacity units, filled with a marker.
inline std::unique_ptr<char16_t[]> MakeField(size_t capacity)
{
    std::unique_ptr<char16_t[]> field(new char16_t[capacity]);
    for (size_t i = 0; i < capacity; ++i)
        field[i] = 0x5A5A;
    return field;
}

#define FUZZ_CHECK(condition) \
    do {                      \
        if (!(condition))     \
            __builtin_trap(); \
    } while (0)
