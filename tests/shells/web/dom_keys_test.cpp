// The browser's key values as the game's buttons: every key of the table, in
// either case for the letters, and the keys that must drive nothing.
#include "api/input.h"
#include "shells/web/dom_keys.h"

#include <gtest/gtest.h>

namespace
{

struct dom_case_t {
    const char* dom_key;
    i32 button; // -1: drives nothing
};

TEST(DomKeys, EveryGameKeyDrivesItsButton)
{
    const dom_case_t cases[] = {
        {"ArrowLeft", BUTTON_LEFT},
        {"ArrowRight", BUTTON_RIGHT},
        {"ArrowUp", BUTTON_UP},
        {"ArrowDown", BUTTON_DOWN},
        {"z", BUTTON_Z},
        {"x", BUTTON_X},
        {"s", BUTTON_S},
        {"a", BUTTON_A},
        {"Escape", BUTTON_ESCAPE},
        {"F1", BUTTON_F1},
        {"F2", BUTTON_F2},
        {"F3", BUTTON_F3},
        {"F4", BUTTON_F4},
        {"F5", BUTTON_F5},
        {"F6", BUTTON_F6},
        {"F7", BUTTON_F7},
        {"F8", BUTTON_F8},
        {"F9", BUTTON_F9},
        {"F10", BUTTON_F10},
        {"F11", BUTTON_F11},
        {"F12", BUTTON_F12},
        // Shift or Caps Lock give the upper-case letter: the same key.
        {"Z", BUTTON_Z},
        {"X", BUTTON_X},
        {"S", BUTTON_S},
        {"A", BUTTON_A},
    };
    for (const dom_case_t& c : cases) {
        EXPECT_EQ(dom_key_button(c.dom_key), c.button) << c.dom_key;
    }
}

TEST(DomKeys, OtherKeysDriveNothing)
{
    const char* others[] = {
        " ",      "1",          "q",  "Q", "Enter", "Shift",     "Tab",      "F13", "Esc",
        "ESCAPE", "ArrowLeftX", "zz", "",  "f1",    "arrowleft", "\xc3\xa9", "F",
    };
    for (const char* key : others) {
        EXPECT_EQ(dom_key_button(key), -1) << "'" << key << "'";
    }
    EXPECT_EQ(dom_key_button(nullptr), -1);
}

} // namespace
