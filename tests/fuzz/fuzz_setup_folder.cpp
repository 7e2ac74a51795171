// The setup's install-folder rule: the verdict agrees with a model that takes
// the picked folder apart into its parts, the folder field is written only
// when the folder is usable and never past its capacity, and a usable folder
// picked again is usable and comes back unchanged.
#include <algorithm>
#include <string>
#include <vector>

#include "../product_name.h"
#include "fuzz_input.h"
#include "setup_folder.h"

static std::u16string LowerAscii(std::u16string text)
{
    for (char16_t& unit : text)
        unit = unit >= u'A' && unit <= u'Z' ? static_cast<char16_t>(unit + 0x20) : unit;
    return text;
}

static FolderVerdict CheckPart(const std::u16string& part, bool entriesHoldFolder)
{
    for (char16_t unit : part) {
        if (unit == u'%')
            return FOLDER_PERCENT;
        if (unit < 0x20 || std::u16string(u"*?<>|:").find(unit) != std::u16string::npos)
            return FOLDER_BAD_CHARACTER;
        if (entriesHoldFolder && (unit == u'~' || unit == u';'))
            return FOLDER_SPLITS_CLASS_PATH;
    }
    if (part.empty())
        return FOLDER_EMPTY_PART;
    if (part == u"." || part == u"..")
        return FOLDER_DOT_PART;
    if (part.back() == u'.' || part.back() == u' ')
        return FOLDER_TRAILING_DOT;
    return FOLDER_USABLE;
}

// The rule on whole strings: the folder as it would be written, or the first
// reason to refuse it, the parts judged one by one from the drive on.
static FolderVerdict Model(std::u16string path, bool entriesHoldFolder, size_t longestFile, std::u16string* folder)
{
    const size_t work = 1024;  // the rule's own field, its terminator included
    if (path.size() >= work)
        return FOLDER_TOO_LONG;
    for (char16_t& unit : path)
        unit = unit == u'/' ? u'\\' : unit;
    if (path.empty())
        return FOLDER_NOT_GIVEN;
    if (path.find(u'"') != std::u16string::npos)
        return FOLDER_QUOTED;
    if (path[0] == u' ')
        return FOLDER_LEADING_BLANK;
    bool letter = (path[0] | 0x20) >= u'a' && (path[0] | 0x20) <= u'z';
    if (path.size() < 3 || !letter || path[1] != u':' || path[2] != u'\\')
        return FOLDER_NOT_FULL_PATH;
    while (path.size() > 2 && path.back() == u'\\')
        path.pop_back();
    if (path.size() == 2)
        return FOLDER_ROOT;
    if (LowerAscii(path.substr(path.rfind(u'\\') + 1)) != ProductNameInCase<char16_t>(false)) {
        path += u"\\" PRODUCT_NAME;
        if (path.size() + 1 > work)
            return FOLDER_TOO_LONG;
    }
    for (size_t start = 3;;) {
        size_t end = path.find(u'\\', start);
        FolderVerdict verdict = CheckPart(path.substr(start, end - start), entriesHoldFolder);
        if (verdict != FOLDER_USABLE)
            return verdict;
        if (end == std::u16string::npos)
            break;
        start = end + 1;
    }
    if (path.size() + std::max(longestFile, kShortestLongestFile) >= kInstallFolderCapacity)
        return FOLDER_TOO_LONG;
    *folder = path;
    return FOLDER_USABLE;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    bool entriesHoldFolder = data[0] & 1;
    size_t longestFile = data[1];
    size_t capacity = data[2] + ((data[0] >> 1) & 0x3F);  // 0 to 318
    FuzzText picked = MakeText(data + 3, size - 3);

    auto field = MakeField(capacity + 1);
    field[capacity] = 0x7B7B;
    FolderVerdict verdict =
        MakeInstallFolder(picked.units.get(), entriesHoldFolder, longestFile, field.get(), capacity);
    std::u16string expected;
    FolderVerdict modelVerdict = Model(picked.Text(), entriesHoldFolder, longestFile, &expected);
    // A folder the rule takes but the field cannot hold is too long as well,
    // and the field is left empty; any other refusal leaves it untouched.
    bool fieldTooSmall = modelVerdict == FOLDER_USABLE && expected.size() >= capacity;
    FUZZ_CHECK(verdict == (fieldTooSmall ? FOLDER_TOO_LONG : modelVerdict));
    FUZZ_CHECK(field[capacity] == 0x7B7B);
    if (verdict != FOLDER_USABLE) {
        for (size_t i = 0; i < capacity; ++i)
            FUZZ_CHECK(field[i] == (i == 0 && fieldTooSmall ? 0 : 0x5A5A));
        return 0;
    }
    FUZZ_CHECK(std::u16string(field.get()) == expected);

    auto again = MakeField(capacity + 1);
    FUZZ_CHECK(MakeInstallFolder(field.get(), entriesHoldFolder, longestFile, again.get(), capacity) == FOLDER_USABLE);
    FUZZ_CHECK(std::u16string(again.get()) == expected);
    return 0;
}
