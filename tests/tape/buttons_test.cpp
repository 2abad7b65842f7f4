// The tapes' buttons: their names, and the rule that turns a frame's
// held buttons into key events.
#include "tape/buttons.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{

// Checks the button names in both directions, number to name and name to number, then runs short
// sequences of held-button masks through apply_held_buttons and counts what they leave in a
// game_input_t. The tests share no state, and each row of a table stands on its own.
TEST(ButtonNames, EveryButtonHasItsScriptName)
{
    struct name_case_t {
        i32 button;
        const char* name;
    };
    const name_case_t cases[] = {
        {BUTTON_LEFT, "left"}, {BUTTON_RIGHT, "right"}, {BUTTON_UP, "up"},
        {BUTTON_DOWN, "down"}, {BUTTON_Z, "z"},         {BUTTON_X, "x"},
        {BUTTON_S, "s"},       {BUTTON_A, "a"},         {BUTTON_ESCAPE, "escape"},
        {BUTTON_F1, "f1"},     {BUTTON_F2, "f2"},       {BUTTON_F3, "f3"},
        {BUTTON_F4, "f4"},     {BUTTON_F5, "f5"},       {BUTTON_F6, "f6"},
        {BUTTON_F7, "f7"},     {BUTTON_F8, "f8"},       {BUTTON_F9, "f9"},
        {BUTTON_F10, "f10"},   {BUTTON_F11, "f11"},     {BUTTON_F12, "f12"},
    };
    // A new button without a row here stops the test before the loop can pass on a partial table.
    ASSERT_EQ(sizeof(cases) / sizeof(cases[0]), size_t(BUTTON_COUNT));
    for (const name_case_t& c : cases) {
        EXPECT_STREQ(button_name(c.button), c.name);
        EXPECT_EQ(button_by_name(c.name, strlen(c.name)), c.button) << c.name;
    }
    // Just outside either end of the range the name is an empty string, not null.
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
    // Two bytes of "f10" are "f1", itself a valid name, so the length decides and not the
    // terminator.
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
    // Transitions add up over all three frames, as the input is not cleared between them: z, 0, z
    // goes down, up, down and counts 3. With every button held twice and then released, z and left
    // count 2 each.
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
            // The previous mask goes in beside the new one; were held moved on first, the two
            // would be equal and no key would change.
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
