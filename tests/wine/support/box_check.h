// A message box compared whole: text, caption, buttons, icon and owner.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.h"

// An initializer may stop after the icon, as in {text, caption, {IDOK}, BOX_ICON_ERROR}: owner is
// then NULL and BoxIs asks for a box without an owner.
struct ExpectedBox {
    std::wstring text;
    std::wstring caption;
    std::vector<int> buttons;  // ascending, as MessageBoxView lists them
    BoxIcon icon;
    HWND owner = NULL;  // the programs' boxes have none; the setup's belong to its window
};

// An id without a name here is written as its number: {IDOK, IDHELP} gives "[OK 9]", and an empty
// list gives "[]".
inline std::string ButtonNames(const std::vector<int>& buttons)
{
    std::string names;
    for (int id : buttons) {
        const char* name = id == IDOK ? "OK"
            : id == IDCANCEL          ? "Cancel"
            : id == IDYES             ? "Yes"
            : id == IDNO              ? "No"
                                      : NULL;
        names += (names.empty() ? "" : " ") + (name ? std::string(name) : std::to_string(id));
    }
    return "[" + names + "]";
}

// The icon must have been read (ReadBoxIcon) while the box was shown.
inline testing::AssertionResult BoxIs(const MessageBoxView& box, const ExpectedBox& expected)
{
    // The parts that differ add to one message, so a single failure tells all the differences; it
    // is dropped when same stays true.
    testing::AssertionResult failure = testing::AssertionFailure();
    bool same = true;
    if (box.text != expected.text) {
        same = false;
        // Texts that differ after their first 400 units print alike here, and then the sizes may
        // tell them apart.
        failure << "text \"" << Utf8(box.text.substr(0, 400)) << "\" (" << box.text.size() << " units), expected \""
                << Utf8(expected.text.substr(0, 400)) << "\" (" << expected.text.size() << " units); ";
    }
    if (box.caption != expected.caption) {
        same = false;
        failure << "caption \"" << Utf8(box.caption) << "\", expected \"" << Utf8(expected.caption) << "\"; ";
    }
    // Compared element by element, so the expected ids must stand in the order in which
    // ReadMessageBox collects them.
    if (box.buttons != expected.buttons) {
        same = false;
        failure << "buttons " << ButtonNames(box.buttons) << ", expected " << ButtonNames(expected.buttons) << "; ";
    }
    if (box.standardIcon != expected.icon) {
        same = false;
        failure << "icon " << BoxIconName(box.standardIcon) << ", expected " << BoxIconName(expected.icon) << "; ";
    }
    if (box.owner != expected.owner) {
        same = false;
        failure << (box.owner == NULL ? "no owner window" : "another owner window") << "; ";
    }
    return same ? testing::AssertionSuccess() : failure;
}
