// The desktop's key table: each button's SDL key symbol (the values SDL
// gives them, written out so a wrong constant in the table shows), and the
// keys that must drive nothing.
#include "api/input.h"
#include "shells/desktop/sdl_keys.h"

#include <gtest/gtest.h>

namespace
{

struct key_case_t {
    SDL_Keycode key_symbol;
    i32 value; // the symbol's number
    i32 button;
};

TEST(SdlKeys, EveryButtonHasItsSdlKey)
{
    const key_case_t cases[] = {
        {SDLK_LEFT, 0x40000050, BUTTON_LEFT},
        {SDLK_RIGHT, 0x4000004F, BUTTON_RIGHT},
        {SDLK_UP, 0x40000052, BUTTON_UP},
        {SDLK_DOWN, 0x40000051, BUTTON_DOWN},
        {SDLK_z, 0x7A, BUTTON_Z},
        {SDLK_x, 0x78, BUTTON_X},
        {SDLK_s, 0x73, BUTTON_S},
        {SDLK_a, 0x61, BUTTON_A},
        {SDLK_ESCAPE, 0x1B, BUTTON_ESCAPE},
        {SDLK_F1, 0x4000003A, BUTTON_F1},
        {SDLK_F2, 0x4000003B, BUTTON_F2},
        {SDLK_F3, 0x4000003C, BUTTON_F3},
        {SDLK_F4, 0x4000003D, BUTTON_F4},
        {SDLK_F5, 0x4000003E, BUTTON_F5},
        {SDLK_F6, 0x4000003F, BUTTON_F6},
        {SDLK_F7, 0x40000040, BUTTON_F7},
        {SDLK_F8, 0x40000041, BUTTON_F8},
        {SDLK_F9, 0x40000042, BUTTON_F9},
        {SDLK_F10, 0x40000043, BUTTON_F10},
        {SDLK_F11, 0x40000044, BUTTON_F11},
        {SDLK_F12, 0x40000045, BUTTON_F12},
    };
    ASSERT_EQ(sizeof(cases) / sizeof(cases[0]), size_t(BUTTON_COUNT));
    for (const key_case_t& c : cases) {
        EXPECT_EQ(i32(c.key_symbol), c.value) << c.button;
        EXPECT_EQ(button_for_sdl_key(c.key_symbol), c.button) << c.key_symbol;
    }
}

TEST(SdlKeys, KeysOutsideTheTableDriveNothing)
{
    // Upper-case letters and scan codes are not key symbols SDL reports for
    // these keys; they must not alias a button either.
    const i32 outside[] = {
        SDLK_RETURN, SDLK_SPACE,    SDLK_0, SDLK_9,         SDLK_KP_4,         SDLK_KP_ENTER,
        SDLK_LSHIFT, SDLK_CAPSLOCK, 'Z',    SDL_SCANCODE_Z, SDL_SCANCODE_LEFT, SDLK_UNKNOWN,
        -1};
    for (i32 key : outside) {
        EXPECT_EQ(button_for_sdl_key(key), -1) << key;
    }
}

} // namespace
