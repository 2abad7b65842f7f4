// The browser's key values as SDL key symbols, checked against SDL's own
// keycode constants (only SDL's headers are used), and through the key table
// to the buttons the desktop's keys drive.
#include "api/input.h"
#include "shells/web/dom_keys.h"

#include <SDL2/SDL_keycode.h>
#include <gtest/gtest.h>

namespace
{

struct dom_case_t {
    const char* dom_key;
    i32 sdl_symbol;
    i32 button;
};

TEST(DomKeys, EveryGameKeyDrivesItsButton)
{
    const dom_case_t cases[] = {
        {"ArrowLeft", SDLK_LEFT, BUTTON_LEFT},
        {"ArrowRight", SDLK_RIGHT, BUTTON_RIGHT},
        {"ArrowUp", SDLK_UP, BUTTON_UP},
        {"ArrowDown", SDLK_DOWN, BUTTON_DOWN},
        {"z", SDLK_z, BUTTON_Z},
        {"x", SDLK_x, BUTTON_X},
        {"s", SDLK_s, BUTTON_S},
        {"a", SDLK_a, BUTTON_A},
        {"Escape", SDLK_ESCAPE, BUTTON_ESCAPE},
        {"F1", SDLK_F1, BUTTON_F1},
        {"F2", SDLK_F2, BUTTON_F2},
        {"F3", SDLK_F3, BUTTON_F3},
        {"F4", SDLK_F4, BUTTON_F4},
        {"F5", SDLK_F5, BUTTON_F5},
        {"F6", SDLK_F6, BUTTON_F6},
        {"F7", SDLK_F7, BUTTON_F7},
        {"F8", SDLK_F8, BUTTON_F8},
        {"F9", SDLK_F9, BUTTON_F9},
        {"F10", SDLK_F10, BUTTON_F10},
        {"F11", SDLK_F11, BUTTON_F11},
        {"F12", SDLK_F12, BUTTON_F12},
        // Shift or Caps Lock give the upper-case letter: the same key.
        {"Z", SDLK_z, BUTTON_Z},
        {"X", SDLK_x, BUTTON_X},
        {"S", SDLK_s, BUTTON_S},
        {"A", SDLK_a, BUTTON_A},
    };
    for (const dom_case_t& c : cases) {
        EXPECT_EQ(dom_key_symbol(c.dom_key), c.sdl_symbol) << c.dom_key;
        EXPECT_EQ(button_for_key(dom_key_symbol(c.dom_key)), c.button) << c.dom_key;
    }
}

TEST(DomKeys, OtherKeysDriveNothing)
{
    // Printable keys keep SDL's symbol (and drive no button); keys without
    // one here give 0, which the rule ignores.
    const dom_case_t cases[] = {
        {" ", SDLK_SPACE, -1}, {"1", SDLK_1, -1}, {"q", SDLK_q, -1}, {"Enter", 0, -1},
        {"Shift", 0, -1},      {"Tab", 0, -1},    {"F13", 0, -1},    {"Esc", 0, -1},
        {"ArrowLeftX", 0, -1}, {"zz", 0, -1},     {"", 0, -1},       {"\xc3\xa9", 0, -1},
    };
    for (const dom_case_t& c : cases) {
        EXPECT_EQ(dom_key_symbol(c.dom_key), c.sdl_symbol) << c.dom_key;
        EXPECT_EQ(button_for_key(dom_key_symbol(c.dom_key)), -1) << c.dom_key;
    }
    EXPECT_EQ(dom_key_symbol(nullptr), 0);
}

} // namespace
