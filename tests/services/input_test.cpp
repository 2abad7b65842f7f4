// The key table and the key-event rule, checked against SDL's own keycode
// constants (only SDL's headers are used; nothing of SDL runs).
#include "api/input.h"

#include <SDL2/SDL_keycode.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{

// Checks the mapping between SDL key symbols and button positions in both directions, then feeds
// runs of up and down events through apply_key_event and looks at the button state they leave. The
// state is a held flag plus a count of changes, and the count grows until the game clears it.
// Tests build their own zeroed input, so the cases do not depend on each other.
struct key_case_t {
    i32 key_symbol;
    i32 button;
};

const key_case_t TABLE_CASES[] = {
    {SDLK_LEFT, BUTTON_LEFT}, {SDLK_RIGHT, BUTTON_RIGHT}, {SDLK_UP, BUTTON_UP},
    {SDLK_DOWN, BUTTON_DOWN}, {SDLK_z, BUTTON_Z},         {SDLK_x, BUTTON_X},
    {SDLK_s, BUTTON_S},       {SDLK_a, BUTTON_A},         {SDLK_ESCAPE, BUTTON_ESCAPE},
    {SDLK_F1, BUTTON_F1},     {SDLK_F2, BUTTON_F2},       {SDLK_F3, BUTTON_F3},
    {SDLK_F4, BUTTON_F4},     {SDLK_F5, BUTTON_F5},       {SDLK_F6, BUTTON_F6},
    {SDLK_F7, BUTTON_F7},     {SDLK_F8, BUTTON_F8},       {SDLK_F9, BUTTON_F9},
    {SDLK_F10, BUTTON_F10},   {SDLK_F11, BUTTON_F11},     {SDLK_F12, BUTTON_F12},
};

TEST(KeyTable, EveryButtonHasItsSdlKey)
{
    // With the reverse lookup below, the equal count proves full coverage: a button listed twice
    // with different keys would fail key_for_button, since one position gives one key.
    ASSERT_EQ(sizeof(TABLE_CASES) / sizeof(TABLE_CASES[0]), size_t(BUTTON_COUNT));
    for (const key_case_t& c : TABLE_CASES) {
        EXPECT_EQ(button_for_key(c.key_symbol), c.button) << c.key_symbol;
        EXPECT_EQ(key_for_button(c.button), c.key_symbol) << c.button;
    }
}

TEST(KeyTable, KeysOutsideTheTableDriveNothing)
{
    // Upper-case letters and scan codes are not key symbols SDL reports for
    // these keys; they must not alias a button either.
    const i32 outside[] = {
        SDLK_RETURN, SDLK_SPACE,    SDLK_0, SDLK_9,         SDLK_KP_4,         SDLK_KP_ENTER,
        SDLK_LSHIFT, SDLK_CAPSLOCK, 'Z',    SDL_SCANCODE_Z, SDL_SCANCODE_LEFT, 0,
        -1};
    for (i32 key : outside) {
        EXPECT_EQ(button_for_key(key), -1) << key;
        game_input_t input = {};
        // Both a press and a release are sent because a stray match would end up with the button
        // up again; its transition count of 2 would still show in the comparison.
        apply_key_event(&input, key, true);
        apply_key_event(&input, key, false);
        game_input_t untouched = {};
        EXPECT_EQ(std::memcmp(&input, &untouched, sizeof(input)), 0) << key;
    }
}

TEST(KeyTable, PositionsOutsideTheTableHaveSdlsUnknownKey)
{
    // -1 is also what button_for_key gives for a key that drives nothing, so that answer can be
    // passed back in here.
    EXPECT_EQ(key_for_button(-1), SDLK_UNKNOWN);
    EXPECT_EQ(key_for_button(BUTTON_COUNT), SDLK_UNKNOWN);
}

// A run of key events (true = down) on one key, from all buttons up, and the
// button state it must leave.
struct rule_case_t {
    const char* what;
    std::vector<bool> events;
    u8 ended_down;
    // Counts changes of state, not events: an event that repeats the current state adds nothing.
    u32 half_transition_count;
};

TEST(KeyRule, EventRunsLeaveTheButtonAsExpected)
{
    // For example {true, false, false, false}: the press makes the count 1, the first release 2,
    // and the two later releases find the button already up, which leaves 0 and 2.
    const rule_case_t cases[] = {
        {"one press", {true}, 1, 1},
        {"auto-repeat while held counts once", {true, true, true, true}, 1, 1},
        {"press and release in one drain", {true, false}, 0, 2},
        {"release of a button already up", {false}, 0, 0},
        {"repeated releases", {true, false, false, false}, 0, 2},
        {"counts keep growing until cleared", {true, false, true, false, true}, 1, 5},
    };
    for (const rule_case_t& c : cases) {
        game_input_t input = {};
        for (bool down : c.events) {
            apply_key_event(&input, SDLK_x, down);
        }
        const button_state_t& x = input.buttons[BUTTON_X];
        EXPECT_EQ(x.ended_down, c.ended_down) << c.what;
        EXPECT_EQ(x.half_transition_count, c.half_transition_count) << c.what;
        for (i32 b = 0; b < BUTTON_COUNT; ++b) {
            if (b != BUTTON_X) {
                EXPECT_EQ(input.buttons[b].ended_down, 0) << c.what << " button " << b;
                EXPECT_EQ(input.buttons[b].half_transition_count, 0u) << c.what;
            }
        }
    }
}

TEST(KeyRule, ACountClearedByTheGameStartsAgainFromTheHeldState)
{
    game_input_t input = {};
    apply_key_event(&input, SDLK_RIGHT, true);
    // Clearing the count leaves ended_down alone, so the key still reads as held but no longer as
    // newly pressed.
    input.buttons[BUTTON_RIGHT].half_transition_count = 0; // the game's step
    EXPECT_TRUE(button_held(input.buttons[BUTTON_RIGHT]));
    EXPECT_FALSE(button_pressed(input.buttons[BUTTON_RIGHT]));
    apply_key_event(&input, SDLK_RIGHT, true); // auto-repeat
    EXPECT_FALSE(button_pressed(input.buttons[BUTTON_RIGHT]));
    apply_key_event(&input, SDLK_RIGHT, false);
    EXPECT_EQ(input.buttons[BUTTON_RIGHT].ended_down, 0);
    // The release is the first change since the clear, so it counts 1, not 2.
    EXPECT_EQ(input.buttons[BUTTON_RIGHT].half_transition_count, 1u);
}

} // namespace
