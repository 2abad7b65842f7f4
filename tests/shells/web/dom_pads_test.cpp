// The standard Gamepad mapping in the merge's terms: which button is which
// control, the axis range as SDL's, and a sampled pad through the merge: fed
// the same state every frame it makes no new transitions, the dead zone holds,
// and a pad missing from the next sample releases what it held.
#include "shells/web/dom_pads.h"

#include <gtest/gtest.h>

#include <math.h>

namespace
{

constexpr i32 STANDARD_BUTTON_COUNT = 17;
constexpr i32 STANDARD_AXIS_COUNT = 4;

TEST(DomPads, StandardButtonsAsControls)
{
    struct button_case_t {
        i32 standard_button;
        i32 control; // -1: drives nothing
    };
    const button_case_t cases[] = {
        {0, PAD_SOUTH},
        {1, PAD_EAST},
        {2, PAD_WEST},
        {3, PAD_NORTH},
        {4, -1},
        {5, -1},
        {6, -1},
        {7, -1},
        {8, PAD_BACK},
        {9, PAD_START},
        {10, -1},
        {11, -1},
        {12, PAD_DPAD_UP},
        {13, PAD_DPAD_DOWN},
        {14, PAD_DPAD_LEFT},
        {15, PAD_DPAD_RIGHT},
        {16, -1},
        {-1, -1},
        {64, -1},
    };
    for (const button_case_t& c : cases) {
        EXPECT_EQ(dom_pad_control(c.standard_button), c.control) << c.standard_button;
    }
}

TEST(DomPads, AxisValuesInSdlRange)
{
    struct axis_case_t {
        f64 value;
        i32 stick;
    };
    const axis_case_t cases[] = {
        {0.0, 0},     {1.0, 32767},   {-1.0, -32768}, {0.5, 16384},       {-0.5, -16384},
        {1.5, 32767}, {-7.0, -32768}, {NAN, 0},       {1.0 / 3.0, 10922}, // a third of the way:
                                                                          // still inside the dead
                                                                          // zone
    };
    for (const axis_case_t& c : cases) {
        EXPECT_EQ(dom_pad_axis_value(c.value), c.stick) << c.value;
    }
}

struct pad_fixture_t {
    merged_input_t merged = {};
    game_input_t input = {};
    bool pressed[STANDARD_BUTTON_COUNT] = {};
    f64 axes[STANDARD_AXIS_COUNT] = {};

    void feed(i32 index)
    {
        ASSERT_TRUE(merged_pad_added(&merged, index));
        dom_pad_feed(&merged, &input, index, pressed, STANDARD_BUTTON_COUNT, axes,
                     STANDARD_AXIS_COUNT);
    }
    // The game's frame: its transitions are counted afresh for the next.
    void end_frame()
    {
        for (button_state_t& button : input.buttons) {
            button.half_transition_count = 0;
        }
    }
};

TEST(DomPads, SampledEveryFrameThroughTheMerge)
{
    pad_fixture_t pad;
    pad.pressed[0] = true; // A
    pad.axes[0] = 0.25;    // right, inside the dead zone
    pad.feed(2);
    EXPECT_TRUE(pad.input.buttons[BUTTON_Z].ended_down);
    EXPECT_EQ(pad.input.buttons[BUTTON_Z].half_transition_count, 1);
    EXPECT_FALSE(pad.input.buttons[BUTTON_RIGHT].ended_down);
    pad.end_frame();

    // The same state again: no new press.
    pad.feed(2);
    EXPECT_TRUE(pad.input.buttons[BUTTON_Z].ended_down);
    EXPECT_EQ(pad.input.buttons[BUTTON_Z].half_transition_count, 0);

    // Past the dead zone the stick runs; Start while A is down is no new z.
    pad.axes[0] = 0.5;
    pad.pressed[9] = true;
    pad.feed(2);
    EXPECT_TRUE(pad.input.buttons[BUTTON_RIGHT].ended_down);
    EXPECT_EQ(pad.input.buttons[BUTTON_Z].half_transition_count, 0);
    pad.end_frame();

    // A second pad stays; the one missing from the sample lets go.
    pad_fixture_t other;
    ASSERT_TRUE(merged_pad_added(&pad.merged, 0));
    dom_pad_feed(&pad.merged, &pad.input, 0, other.pressed, STANDARD_BUTTON_COUNT, other.axes,
                 STANDARD_AXIS_COUNT);
    dom_pads_release_missing(&pad.merged, &pad.input, (1u << 0) | (1u << 2), 1u << 0);
    EXPECT_FALSE(pad.input.buttons[BUTTON_Z].ended_down);
    EXPECT_FALSE(pad.input.buttons[BUTTON_RIGHT].ended_down);
    EXPECT_EQ(pad.input.buttons[BUTTON_Z].half_transition_count, 1);
    EXPECT_EQ(merged_held(&pad.merged), 0u);
    // Pad 0 is still followed: its A drives z again.
    other.pressed[0] = true;
    dom_pad_feed(&pad.merged, &pad.input, 0, other.pressed, STANDARD_BUTTON_COUNT, other.axes,
                 STANDARD_AXIS_COUNT);
    EXPECT_TRUE(pad.input.buttons[BUTTON_Z].ended_down);
}

TEST(DomPads, ShortPadReportsOnlyWhatItHas)
{
    // A pad with four buttons and one axis: the rest reads as up and at rest,
    // whatever lies past the counts (here every button down and the stick
    // far up), which must not be read.
    pad_fixture_t pad;
    for (bool& down : pad.pressed) {
        down = true;
    }
    pad.pressed[0] = false; // A
    pad.pressed[1] = false; // B
    pad.pressed[2] = false; // X
    pad.pressed[3] = true;  // Y
    pad.axes[0] = -0.9;     // left
    for (i32 axis = 1; axis < STANDARD_AXIS_COUNT; ++axis) {
        pad.axes[axis] = -0.9; // up, past the count
    }
    ASSERT_TRUE(merged_pad_added(&pad.merged, 1));
    dom_pad_feed(&pad.merged, &pad.input, 1, pad.pressed, 4, pad.axes, 1);
    EXPECT_EQ(merged_held(&pad.merged), button_bit(BUTTON_A) | button_bit(BUTTON_LEFT));
}

} // namespace
