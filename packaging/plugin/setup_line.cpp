#include "setup_line.h"

static const Utf16Unit kAllowDowngrade[] = UTF16("/allowdowngrade");

static bool StartsWith(const Utf16Unit* text, const Utf16Unit* prefix)
{
    for (; *prefix != 0; ++text, ++prefix) {
        if (*text != *prefix)
            return false;
    }
    return true;
}

// The option from text to its end, equal to lowerCase with ASCII case ignored.
static bool IsOption(const Utf16Unit* text, const Utf16Unit* end, const Utf16Unit* lowerCase)
{
    for (; *lowerCase != 0; ++text, ++lowerCase) {
        Utf16Unit unit = *text >= 'A' && *text <= 'Z' ? static_cast<Utf16Unit>(*text + ('a' - 'A')) : *text;
        if (text == end || unit != *lowerCase)
            return false;
    }
    return text == end;
}

// Past one word of the line, as NSIS reads it: up to the next blank, or in
// double quotes up to and past the closing one.
static const Utf16Unit* SkipWord(const Utf16Unit* at)
{
    Utf16Unit end = ' ';
    if (*at == '"') {
        end = '"';
        ++at;
    }
    while (*at != 0 && *at != end)
        ++at;
    if (*at == '"')
        ++at;
    return at;
}

// A switch written after /D= ends up in the folder: "C:\Apps /S".
static bool HoldsSwitch(const Utf16Unit* folder)
{
    for (; *folder != 0; ++folder) {
        if (folder[0] == ' ' && folder[1] == '/')
            return true;
    }
    return false;
}

SetupLine ReadSetupLine(const Utf16Unit* line)
{
    SetupLine read;
    // The program's own name first.
    const Utf16Unit* at = SkipWord(line);
    while (*at != 0) {
        while (*at == ' ')
            ++at;
        if (*at == 0)
            break;
        if (StartsWith(at, UTF16("/D="))) {
            read.folderGiven = true;
            read.folder = at + 3;
            read.invalid = read.invalid || HoldsSwitch(read.folder);
            return read;
        }
        if (StartsWith(at, UTF16("\"/D="))) {
            read.folderGiven = true;
            read.folder = at;
            return read;
        }
        const Utf16Unit* next = SkipWord(at);
        // A word in quotes is read inside them, as NSIS reads "/S".
        const Utf16Unit* start = *at == '"' ? at + 1 : at;
        const Utf16Unit* end = next > start && next[-1] == '"' && next - 1 > at ? next - 1 : next;
        if (IsOption(start, end, kAllowDowngrade))
            read.allowDowngrade = true;
        else if (IsOption(start, end, UTF16("/s")))
            read.silent = true;
        else
            read.invalid = true;
        at = next;
    }
    return read;
}

static bool IsVersion(const Utf16Unit* text)
{
    bool digit = false;
    for (; *text != 0; ++text) {
        if (*text >= '0' && *text <= '9')
            digit = true;
        else if (*text == '.' && digit)
            digit = false;
        else
            return false;
    }
    return digit;
}

// The next number of a version, from *at; moves past it and its dot.
static unsigned long NextNumber(const Utf16Unit** at)
{
    unsigned long number = 0;
    for (; **at >= '0' && **at <= '9'; ++*at)
        number = number < 100000000 ? number * 10 + static_cast<unsigned long>(**at - '0') : number;
    if (**at == '.')
        ++*at;
    return number;
}

int CompareVersions(const Utf16Unit* a, const Utf16Unit* b)
{
    const Utf16Unit* left = IsVersion(a) ? a : UTF16("0");
    const Utf16Unit* right = IsVersion(b) ? b : UTF16("0");
    while (*left != 0 || *right != 0) {
        unsigned long x = NextNumber(&left), y = NextNumber(&right);
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}
