// The key-event rule on the game's buttons.
#include "api/input.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{

// Feeds runs of key events through apply_button_event into a zeroed game_input_t and checks the
// button state they leave. The cases fix that only a change between up and down counts as a half
// transition, so repeating the current state adds nothing. Positions outside the button range must
// leave the whole input as it was. Each test builds its own input, so nothing carries over between
// them.
TEST(KeyRule, PositionsOutsideTheButtonsChangeNothing)
{
    // -1 is what the shells' key maps give for a key of no button.
    const i32 outside[] = {-1, -2, BUTTON_COUNT, BUTTON_COUNT + 1};
    for (i32 button : outside) {
        game_input_t input = {};
        apply_button_event(&input, button, true);
        apply_button_event(&input, button, false);
        game_input_t untouched = {};
        EXPECT_EQ(std::memcmp(&input, &untouched, sizeof(input)), 0) << button;
    }
}

// A run of key events (true = down) on one key, from all buttons up, and the
// button state it must leave.
struct rule_case_t {
    const char* what;
    std::vector<bool> events;
    u8 ended_down;
    u32 half_transition_count;
};

TEST(KeyRule, EventRunsLeaveTheButtonAsExpected)
{
    // In {true, false, false, false} the first two events change the state and the other two
    // repeat it, hence a count of 2.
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
            apply_button_event(&input, BUTTON_X, down);
        }
        const button_state_t& x = input.buttons[BUTTON_X];
        EXPECT_EQ(x.ended_down, c.ended_down) << c.what;
        EXPECT_EQ(x.half_transition_count, c.half_transition_count) << c.what;
        // Events on one button must not spill into its neighbours in the array.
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
    apply_button_event(&input, BUTTON_RIGHT, true);
    input.buttons[BUTTON_RIGHT].half_transition_count = 0; // the game's step
    EXPECT_TRUE(button_held(input.buttons[BUTTON_RIGHT]));
    EXPECT_FALSE(button_pressed(input.buttons[BUTTON_RIGHT]));
    // The button is still down from before the clearing, so this is no change and the count stays
    // 0.
    apply_button_event(&input, BUTTON_RIGHT, true); // auto-repeat
    EXPECT_FALSE(button_pressed(input.buttons[BUTTON_RIGHT]));
    apply_button_event(&input, BUTTON_RIGHT, false);
    EXPECT_EQ(input.buttons[BUTTON_RIGHT].ended_down, 0);
    // The release is the only change since the clearing, so the count is 1, not 2.
    EXPECT_EQ(input.buttons[BUTTON_RIGHT].half_transition_count, 1u);
}

} // namespace
