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

// The option from text to a blank or the end, equal to lowerCase with ASCII case ignored.
static bool IsOption(const Utf16Unit* text, const Utf16Unit* lowerCase)
{
    for (; *lowerCase != 0; ++text, ++lowerCase) {
        Utf16Unit unit = *text >= 'A' && *text <= 'Z' ? static_cast<Utf16Unit>(*text + ('a' - 'A')) : *text;
        if (unit != *lowerCase)
            return false;
    }
    return *text == 0 || *text == ' ';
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

SetupLine ReadSetupLine(const Utf16Unit* line)
{
    SetupLine read;
    // The program's own name first.
    const Utf16Unit* at = SkipWord(line);
    while (*at != 0) {
        while (*at == ' ')
            ++at;
        if (StartsWith(at, UTF16("/D="))) {
            read.folderGiven = true;
            read.folder = at + 3;
            return read;
        }
        if (StartsWith(at, UTF16("\"/D="))) {
            read.folderGiven = true;
            read.folder = at;
            return read;
        }
        if (IsOption(at, kAllowDowngrade))
            read.allowDowngrade = true;
        at = SkipWord(at);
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
