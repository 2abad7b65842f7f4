// The merge of the keyboard and the controllers: the mapping, the stick's dead
// zone with its hysteresis, unplugging, the quit hold, and that the game sees
// a transition only when the merged state changes.
#include "input/merged_input.h"

#include <gtest/gtest.h>

namespace
{

// Feeds key, pad button, stick, unplug and clock events into the merge and checks two results: the
// mask from merged_held and, per button, ended_down and half_transition_count in a game_input_t.
// The fixture pairs both structures, zeroed, so a test starts with nothing held and no pad known.
// Within one fixture nothing resets the input, so the expected transition counts are totals since
// its creation. A pad has to be added before its events count, and time enters only as the
// argument of merged_input_tick, so no test waits.
struct merge_fixture_t {
    merged_input_t merged = {};
    game_input_t input = {};

    // Takes 0..BUTTON_COUNT-1 only; the -1 that the tables below use for "no button" must not
    // reach this index.
    const button_state_t& button(i32 b) const
    {
        return input.buttons[b];
    }
};

// Sends one event list down two paths, the merge and a plain apply_button_event, and expects equal
// buttons. The expected values thus follow the key rule itself instead of being written out here.
TEST(MergedInput, KeyboardAloneFollowsTheKeyEventRule)
{
    // Repeats, an up for a key never seen down, as SDL delivers them, and a
    // key of no button (-1).
    struct event_t {
        i32 button;
        bool down;
    };
    const event_t events[] = {
        {BUTTON_Z, false},  {BUTTON_Z, true},  {BUTTON_Z, true},      {BUTTON_LEFT, true},
        {BUTTON_Z, false},  {-1, true},        {BUTTON_Z, true},      {BUTTON_LEFT, false},
        {BUTTON_F11, true}, {BUTTON_Z, false}, {BUTTON_ESCAPE, true},
    };
    merge_fixture_t merged;
    game_input_t direct = {};
    for (const event_t& event : events) {
        merged_button_event(&merged.merged, &merged.input, event.button, event.down);
        apply_button_event(&direct, event.button, event.down);
        // Comparing the whole button array after each event also catches an event that changes the
        // wrong button, or a difference that a later event would cancel.
        for (i32 b = 0; b < BUTTON_COUNT; ++b) {
            ASSERT_EQ(merged.button(b).ended_down, direct.buttons[b].ended_down) << b;
            ASSERT_EQ(merged.button(b).half_transition_count,
                      direct.buttons[b].half_transition_count)
                << b;
        }
    }
}

TEST(MergedInput, MappingOfEveryControl)
{
    struct control_case_t {
        i32 control;
        i32 button; // -1: drives nothing
    };
    const control_case_t cases[] = {
        {PAD_SOUTH, BUTTON_Z},          {PAD_EAST, BUTTON_S},         {PAD_WEST, BUTTON_X},
        {PAD_NORTH, BUTTON_A},          {PAD_START, BUTTON_Z},        {PAD_BACK, -1},
        {PAD_DPAD_UP, BUTTON_UP},       {PAD_DPAD_DOWN, BUTTON_DOWN}, {PAD_DPAD_LEFT, BUTTON_LEFT},
        {PAD_DPAD_RIGHT, BUTTON_RIGHT},
    };
    // A new fixture per control keeps the totals separate: one press and one release give exactly
    // 2 transitions.
    for (const control_case_t& c : cases) {
        merge_fixture_t f;
        ASSERT_TRUE(merged_pad_added(&f.merged, 7));
        merged_pad_control(&f.merged, &f.input, 7, c.control, true);
        // PAD_BACK has button -1, which has no bit, so its expected mask is 0. In the loop below b
        // == -1 never holds, so each button must then stay up.
        const u32 expected = c.button >= 0 ? button_bit(c.button) : 0;
        EXPECT_EQ(merged_held(&f.merged), expected) << c.control;
        for (i32 b = 0; b < BUTTON_COUNT; ++b) {
            EXPECT_EQ(f.button(b).ended_down, b == c.button ? 1 : 0) << c.control << " " << b;
        }
        merged_pad_control(&f.merged, &f.input, 7, c.control, false);
        EXPECT_EQ(merged_held(&f.merged), 0u);
        if (c.button >= 0) {
            EXPECT_EQ(f.button(c.button).half_transition_count, 2u);
        }
    }
}

// Four holds on Z (the key, South and Start on pad 1, Start on pad 2) give one press. Three
// releases leave pad 2 holding it, so the count stays 1 until the last release makes it 2.
TEST(MergedInput, AButtonIsDownWhileAnySourceHoldsIt)
{
    merge_fixture_t f;
    ASSERT_TRUE(merged_pad_added(&f.merged, 1));
    ASSERT_TRUE(merged_pad_added(&f.merged, 2));
    merged_button_event(&f.merged, &f.input, BUTTON_Z, true);
    merged_pad_control(&f.merged, &f.input, 1, PAD_SOUTH, true); // no new press
    merged_pad_control(&f.merged, &f.input, 2, PAD_START, true);
    merged_pad_control(&f.merged, &f.input, 1, PAD_START, true); // A and Start on one pad
    EXPECT_EQ(f.button(BUTTON_Z).ended_down, 1);
    EXPECT_EQ(f.button(BUTTON_Z).half_transition_count, 1u);
    merged_button_event(&f.merged, &f.input, BUTTON_Z, false);
    merged_pad_control(&f.merged, &f.input, 1, PAD_SOUTH, false);
    merged_pad_control(&f.merged, &f.input, 1, PAD_START, false);
    EXPECT_EQ(f.button(BUTTON_Z).ended_down, 1);
    EXPECT_EQ(f.button(BUTTON_Z).half_transition_count, 1u);
    merged_pad_control(&f.merged, &f.input, 2, PAD_START, false); // the last one lets go
    EXPECT_EQ(f.button(BUTTON_Z).ended_down, 0);
    EXPECT_EQ(f.button(BUTTON_Z).half_transition_count, 2u);
}

TEST(MergedInput, StickDeadZoneAndHysteresis)
{
    // One stick moved through a sequence of positions on one axis; what the
    // merged state holds after each.
    struct step_t {
        i32 axis;
        i32 value;
        u32 held;
    };
    const u32 LEFT = button_bit(BUTTON_LEFT);
    const u32 RIGHT = button_bit(BUTTON_RIGHT);
    const u32 UP = button_bit(BUTTON_UP);
    const u32 DOWN = button_bit(BUTTON_DOWN);
    // The steps build on each other, so their order matters. STICK_PRESS_TRAVEL - 1 appears three
    // times: from rest it holds nothing, after a press it keeps RIGHT, and after a release it
    // holds nothing again. Negative Y is up, and an axis keeps its direction while the other one
    // moves.
    const step_t steps[] = {
        {PAD_STICK_X, 0, 0},
        {PAD_STICK_X, 3000, 0},  // drift
        {PAD_STICK_X, -7999, 0}, // drift the other way
        {PAD_STICK_X, STICK_PRESS_TRAVEL - 1, 0},
        {PAD_STICK_X, STICK_PRESS_TRAVEL, RIGHT},
        {PAD_STICK_X, STICK_PRESS_TRAVEL - 1, RIGHT}, // inside the press line, still held
        {PAD_STICK_X, STICK_RELEASE_TRAVEL, RIGHT},
        {PAD_STICK_X, STICK_RELEASE_TRAVEL - 1, 0},
        {PAD_STICK_X, STICK_PRESS_TRAVEL - 1, 0}, // back up, not far enough to press
        {PAD_STICK_X, 32767, RIGHT},
        {PAD_STICK_X, -32768, LEFT}, // straight across
        {PAD_STICK_Y, -20000, LEFT | UP},
        {PAD_STICK_Y, 20000, LEFT | DOWN},
        {PAD_STICK_X, 0, DOWN},
        {PAD_STICK_Y, 0, 0},
    };
    merge_fixture_t f;
    ASSERT_TRUE(merged_pad_added(&f.merged, 3));
    for (const step_t& step : steps) {
        merged_pad_axis(&f.merged, &f.input, 3, step.axis, step.value);
        EXPECT_EQ(merged_held(&f.merged), step.held) << step.axis << " " << step.value;
    }
    // Right went down twice and up twice; left once each way.
    EXPECT_EQ(f.button(BUTTON_RIGHT).half_transition_count, 4u);
    EXPECT_EQ(f.button(BUTTON_LEFT).half_transition_count, 2u);
}

// The d-pad takes over a direction the stick already holds. When the stick returns to 0, left
// stays down and the count stays at the single press.
TEST(MergedInput, StickAndDpadOfOnePadMerge)
{
    merge_fixture_t f;
    ASSERT_TRUE(merged_pad_added(&f.merged, 0));
    merged_pad_axis(&f.merged, &f.input, 0, PAD_STICK_X, -30000);
    merged_pad_control(&f.merged, &f.input, 0, PAD_DPAD_LEFT, true);
    merged_pad_axis(&f.merged, &f.input, 0, PAD_STICK_X, 0);
    EXPECT_EQ(f.button(BUTTON_LEFT).ended_down, 1);
    EXPECT_EQ(f.button(BUTTON_LEFT).half_transition_count, 1u);
}

TEST(MergedInput, UnpluggingReleasesOnlyWhatNoOtherSourceHolds)
{
    merge_fixture_t f;
    ASSERT_TRUE(merged_pad_added(&f.merged, 10));
    ASSERT_TRUE(merged_pad_added(&f.merged, 11));
    merged_pad_control(&f.merged, &f.input, 10, PAD_DPAD_RIGHT, true);
    merged_pad_axis(&f.merged, &f.input, 10, PAD_STICK_Y, -32768);
    merged_pad_control(&f.merged, &f.input, 10, PAD_WEST, true);
    merged_pad_control(&f.merged, &f.input, 11, PAD_WEST, true);
    // Pad 10 alone holds right (d-pad) and up (stick), so both are released. X is also held by pad
    // 11 and must not see even a short release, hence its count of 1.
    merged_pad_removed(&f.merged, &f.input, 10);
    EXPECT_EQ(merged_held(&f.merged), button_bit(BUTTON_X));
    EXPECT_EQ(f.button(BUTTON_RIGHT).ended_down, 0);
    EXPECT_EQ(f.button(BUTTON_UP).ended_down, 0);
    EXPECT_EQ(f.button(BUTTON_X).ended_down, 1);
    EXPECT_EQ(f.button(BUTTON_X).half_transition_count, 1u);
    // Events for a controller that is gone change nothing; its id may come back.
    merged_pad_control(&f.merged, &f.input, 10, PAD_SOUTH, true);
    EXPECT_EQ(f.button(BUTTON_Z).ended_down, 0);
    ASSERT_TRUE(merged_pad_added(&f.merged, 10));
    // The returning id starts with nothing held: neither its old holds nor the South press sent
    // while it was unplugged comes back.
    EXPECT_EQ(merged_held(&f.merged), button_bit(BUTTON_X));
}

TEST(MergedInput, ControllersBeyondTheLimitAreIgnored)
{
    merge_fixture_t f;
    for (i32 id = 0; id < MAX_PADS; ++id) {
        ASSERT_TRUE(merged_pad_added(&f.merged, 100 + id));
    }
    // The table is full here, so a true result shows that a known id is recognised before room is
    // looked for.
    EXPECT_TRUE(merged_pad_added(&f.merged, 100)); // known already
    EXPECT_FALSE(merged_pad_added(&f.merged, 200));
    merged_pad_control(&f.merged, &f.input, 200, PAD_SOUTH, true);
    EXPECT_EQ(merged_held(&f.merged), 0u);
    // Ids 100 to 100 + MAX_PADS - 1 were added, so 103 is among them only while MAX_PADS is at
    // least 4.
    merged_pad_removed(&f.merged, &f.input, 103);
    EXPECT_TRUE(merged_pad_added(&f.merged, 200)); // room again
}

TEST(MergedInput, BackAndStartHeldForASecondHoldEscape)
{
    merge_fixture_t f;
    ASSERT_TRUE(merged_pad_added(&f.merged, 5));
    ASSERT_TRUE(merged_pad_added(&f.merged, 6));
    // Either alone, however long, is no quit; nor are the two split over two pads.
    merged_pad_control(&f.merged, &f.input, 5, PAD_BACK, true);
    merged_pad_control(&f.merged, &f.input, 6, PAD_START, true);
    // Ticks from 0 to 2.75 seconds with Back on pad 5 and Start on pad 6: the pair has to be held
    // on one pad.
    for (f64 t = 0.0; t < 3.0; t += 0.25) {
        merged_input_tick(&f.merged, &f.input, t);
    }
    EXPECT_EQ(f.button(BUTTON_ESCAPE).ended_down, 0);

    merged_pad_control(&f.merged, &f.input, 5, PAD_START, true);
    // merged_pad_control carries no time, so the hold is measured from the first tick that sees
    // both buttons down, here 10.0. Without this tick the next one would start the clock instead.
    merged_input_tick(&f.merged, &f.input, 10.0);
    merged_input_tick(&f.merged, &f.input, 10.0 + QUIT_HOLD_SECONDS - 0.01);
    EXPECT_EQ(f.button(BUTTON_ESCAPE).ended_down, 0);
    merged_input_tick(&f.merged, &f.input, 10.0 + QUIT_HOLD_SECONDS);
    EXPECT_TRUE(button_pressed(f.button(BUTTON_ESCAPE)));

    // Letting go of either releases escape at once; holding again starts over.
    merged_pad_control(&f.merged, &f.input, 5, PAD_BACK, false);
    EXPECT_EQ(f.button(BUTTON_ESCAPE).ended_down, 0);
    merged_pad_control(&f.merged, &f.input, 5, PAD_BACK, true);
    merged_input_tick(&f.merged, &f.input, 20.0);
    // Half a second into the second hold. Escape going down here would mean that the clock had run
    // on from 10.0 instead of starting at 20.0.
    merged_input_tick(&f.merged, &f.input, 20.5);
    EXPECT_EQ(f.button(BUTTON_ESCAPE).ended_down, 0);
    // One press and one release, both from the first hold.
    EXPECT_EQ(f.button(BUTTON_ESCAPE).half_transition_count, 2u);
}

TEST(MergedInput, WithoutAnInputOnlyTheSourcesAreTracked)
{
    merge_fixture_t f;
    ASSERT_TRUE(merged_pad_added(&f.merged, 1));
    // With a null input no transition can be reported, but the hold is still recorded in the
    // merged state, as merged_held shows.
    merged_button_event(&f.merged, nullptr, BUTTON_X, true);
    merged_pad_control(&f.merged, nullptr, 1, PAD_SOUTH, true);
    EXPECT_EQ(merged_held(&f.merged), button_bit(BUTTON_X) | button_bit(BUTTON_Z));
    EXPECT_EQ(f.button(BUTTON_X).half_transition_count, 0u);
    EXPECT_EQ(f.button(BUTTON_Z).half_transition_count, 0u);
}

} // namespace
