// The harness's buttons: the script names, and the rule that turns a frame's
// held buttons into key events, checked against the shell's way of pressing
// keys (SDL's key symbols through the key-event rule; only SDL's headers).
#include "tape/buttons.h"

#include <SDL2/SDL_keycode.h>
#include <gtest/gtest.h>

#include <cstring>

namespace
{

TEST(ButtonNames, EveryButtonHasItsScriptNameAndKey)
{
    struct name_case_t {
        i32 button;
        const char* name;
        i32 key_symbol;
    };
    const name_case_t cases[] = {
        {BUTTON_LEFT, "left", SDLK_LEFT},
        {BUTTON_RIGHT, "right", SDLK_RIGHT},
        {BUTTON_UP, "up", SDLK_UP},
        {BUTTON_DOWN, "down", SDLK_DOWN},
        {BUTTON_Z, "z", SDLK_z},
        {BUTTON_X, "x", SDLK_x},
        {BUTTON_S, "s", SDLK_s},
        {BUTTON_A, "a", SDLK_a},
        {BUTTON_ESCAPE, "escape", SDLK_ESCAPE},
        {BUTTON_F1, "f1", SDLK_F1},
        {BUTTON_F2, "f2", SDLK_F2},
        {BUTTON_F3, "f3", SDLK_F3},
        {BUTTON_F4, "f4", SDLK_F4},
        {BUTTON_F5, "f5", SDLK_F5},
        {BUTTON_F6, "f6", SDLK_F6},
        {BUTTON_F7, "f7", SDLK_F7},
        {BUTTON_F8, "f8", SDLK_F8},
        {BUTTON_F9, "f9", SDLK_F9},
        {BUTTON_F10, "f10", SDLK_F10},
        {BUTTON_F11, "f11", SDLK_F11},
        {BUTTON_F12, "f12", SDLK_F12},
    };
    ASSERT_EQ(sizeof(cases) / sizeof(cases[0]), size_t(BUTTON_COUNT));
    for (const name_case_t& c : cases) {
        EXPECT_STREQ(button_name(c.button), c.name);
        EXPECT_EQ(button_by_name(c.name, strlen(c.name)), c.button) << c.name;
        game_input_t by_button = {};
        game_input_t by_key = {};
        button_event(&by_button, c.button, true);
        apply_key_event(&by_key, c.key_symbol, true);
        EXPECT_EQ(memcmp(&by_button, &by_key, sizeof(by_key)), 0) << c.name;
        EXPECT_EQ(by_button.buttons[c.button].ended_down, 1) << c.name;
    }
    EXPECT_STREQ(button_name(-1), "");
    EXPECT_STREQ(button_name(BUTTON_COUNT), "");
}

TEST(ButtonNames, OnlyWholeLowerCaseNamesCount)
{
    const char* unknown[] = {"", "Z", "LEFT", "lef", "leftx", "f13", "f0", "esc", "-"};
    for (const char* name : unknown) {
        EXPECT_EQ(button_by_name(name, strlen(name)), -1) << "'" << name << "'";
    }
    // The length bounds the name: "z" out of "z,x".
    EXPECT_EQ(button_by_name("z,x", 1), BUTTON_Z);
    EXPECT_EQ(button_by_name("f10", 2), BUTTON_F1);
}

TEST(HeldButtons, FramesOfHeldButtonsBecomeKeyEvents)
{
    const u32 z = button_bit(BUTTON_Z);
    const u32 left = button_bit(BUTTON_LEFT);
    const u32 f12 = button_bit(BUTTON_F12);
    struct held_case_t {
        const char* what;
        u32 frames[3]; // the buttons held in each frame, from all up
        u32 ended_down;
        u32 z_transitions;
        u32 left_transitions;
    };
    const held_case_t cases[] = {
        {"pressed and kept", {z, z, z}, z, 1, 0},
        {"pressed, let go, pressed again", {z, 0, z}, z, 3, 0},
        {"one goes up as the other comes down", {z, left, left}, left, 2, 1},
        {"every button at once", {ALL_BUTTONS, ALL_BUTTONS, 0}, 0, 2, 2},
        {"the last button too", {f12 | z, f12, f12}, f12, 2, 0},
        {"nothing held", {0, 0, 0}, 0, 0, 0},
    };
    for (const held_case_t& c : cases) {
        game_input_t input = {};
        u32 held = 0;
        for (u32 frame : c.frames) {
            apply_held_buttons(&input, held, frame);
            held = frame;
        }
        for (i32 b = 0; b < BUTTON_COUNT; ++b) {
            EXPECT_EQ(input.buttons[b].ended_down, (c.ended_down & button_bit(b)) != 0 ? 1 : 0)
                << c.what << ": " << button_name(b);
        }
        EXPECT_EQ(input.buttons[BUTTON_Z].half_transition_count, c.z_transitions) << c.what;
        EXPECT_EQ(input.buttons[BUTTON_LEFT].half_transition_count, c.left_transitions) << c.what;
    }
}

} // namespace
