#include "folder.h"

#include <gtest/gtest.h>

#include "lead_bytes.h"

namespace {

struct FolderCase {
    const char* path;
    bool below;
};

TEST(IsPathBelowRoot, AcceptsOnlyAFolderBelowADriveOrShareRoot)
{
    const FolderCase cases[] = {
        {"C:\\Program Files\\Quorvane", true},
        {"c:\\q", true},
        {"C:\\q\\", true},
        {"C:\\.", true},  // only the full path tells: it is a root
        {"\\\\server\\share\\q", true},
        {"\\\\server\\share\\q\\sub", true},
        {"C:", false},
        {"C:\\", false},
        {"C:\\\\", false},
        {"C:\\\\q", false},
        {"C:q", false},
        {"C:.", false},
        {"C:/q", false},
        {"1:\\q", false},
        {"\\q", false},
        {"q", false},
        {".", false},
        {"..", false},
        {"", false},
        {"\"C:\\q\"", false},
        {" C:\\q", false},
        {"\\\\server", false},
        {"\\\\server\\", false},
        {"\\\\server\\share", false},
        {"\\\\server\\share\\", false},
        {"\\\\server\\share\\\\q", false},
        {"\\\\\\share\\q", false},
        {"\\\\server\\\\q", false},
        {"\\\\?\\C:\\q", false},
        {"\\\\.\\C:\\q", false},
        {"\\\\?\\UNC\\server\\share", false},
    };
    for (const FolderCase& c : cases)
        EXPECT_EQ(IsPathBelowRoot(c.path, NoLeadBytes), c.below) << c.path;
}

TEST(IsPathBelowRoot, TrailByte5CIsNoSeparatorInADoubleBytePage)
{
    // 0x83 0x5C is one character in code page 932.
    const FolderCase cases[] = {
        {"\\\\srv\\\x83\x5cx", false},        // share "<ch>x", no folder
        {"\\\\srv\\\x83\x5cx\\q", true},
        {"\\\\\x83\x5c\\share\\q", true},     // server "<ch>"
        {"C:\\\x83\x5c", true},
        {"\\\\srv\\share\\\x83", true},       // lead byte at the end
    };
    for (const FolderCase& c : cases)
        EXPECT_EQ(IsPathBelowRoot(c.path, ShiftJisLeadByte), c.below) << c.path;
    // Read byte by byte, the first would look like a folder below a share.
    EXPECT_TRUE(IsPathBelowRoot("\\\\srv\\\x83\x5cx", NoLeadBytes));
}

}  // namespace
