// The merge of the keyboard and the controllers (see merged_input.h).
#include "input/merged_input.h"

namespace
{

// The button each control drives, or -1 (Back drives nothing by itself).
constexpr i32 CONTROL_BUTTONS[PAD_CONTROL_COUNT] = {
    BUTTON_Z,     // PAD_SOUTH
    BUTTON_S,     // PAD_EAST
    BUTTON_X,     // PAD_WEST
    BUTTON_A,     // PAD_NORTH
    -1,           // PAD_BACK
    BUTTON_Z,     // PAD_START
    BUTTON_UP,    // PAD_DPAD_UP
    BUTTON_DOWN,  // PAD_DPAD_DOWN
    BUTTON_LEFT,  // PAD_DPAD_LEFT
    BUTTON_RIGHT, // PAD_DPAD_RIGHT
};

constexpr u32 control_bit(i32 control)
{
    return 1u << control;
}

// Tests compare against the whole mask, since a plain non-zero test would accept Back or Start
// alone.
constexpr u32 QUIT_CONTROLS = control_bit(PAD_BACK) | control_bit(PAD_START);

// Rebuilt from the raw controls on each call, so two controls may share a button: with South and
// Start both down, letting go of one leaves z held by the other.
u32 pad_held(const pad_t* pad)
{
    if (!pad->in_use) {
        return 0;
    }
    u32 held = pad->stick;
    for (i32 control = 0; control < PAD_CONTROL_COUNT; ++control) {
        // Back's entry of -1 has to be filtered out before button_bit, which needs a real button
        // position.
        if ((pad->controls & control_bit(control)) != 0 && CONTROL_BUTTONS[control] >= 0) {
            held |= button_bit(CONTROL_BUTTONS[control]);
        }
    }
    if (pad->quit_reached) {
        held |= button_bit(BUTTON_ESCAPE);
    }
    return held;
}

pad_t* find_pad(merged_input_t* merged, i32 id)
{
    // A cleared slot has id 0, so without the in_use test a controller whose id is 0 would match
    // an empty slot.
    for (pad_t& pad : merged->pads) {
        if (pad.in_use && pad.id == id) {
            return &pad;
        }
    }
    return nullptr;
}

// Passes every change of the merged state to the game's record, each button
// through the key-event rule, in button order.
void publish(merged_input_t* merged, game_input_t* input)
{
    if (input == nullptr) {
        return;
    }
    const u32 held = merged_held(merged);
    // Only differences reach the game: if the keyboard already holds z and a pad presses South,
    // held equals applied and no event is sent. With a null input, applied stays as it was, so the
    // next call with a record passes the accumulated difference.
    const u32 changed = held ^ merged->applied;
    for (i32 button = 0; button < BUTTON_COUNT; ++button) {
        if ((changed & button_bit(button)) != 0) {
            apply_button_event(input, button, (held & button_bit(button)) != 0);
        }
    }
    merged->applied = held;
}

// One direction of a stick axis with hysteresis: `travel` is the stick's
// position along that direction (negative: the other way).
void stick_direction(pad_t* pad, i32 button, i32 travel)
{
    const u32 bit = button_bit(button);
    const bool was_pressed = (pad->stick & bit) != 0;
    // A travel of 9000 keeps a pressed direction down (at least 8000) but does not press a
    // released one (below 11000).
    const bool pressed =
        was_pressed ? travel >= STICK_RELEASE_TRAVEL : travel >= STICK_PRESS_TRAVEL;
    pad->stick = pressed ? (pad->stick | bit) : (pad->stick & ~bit);
}

} // namespace

u32 merged_held(const merged_input_t* merged)
{
    u32 held = merged->keyboard;
    for (const pad_t& pad : merged->pads) {
        held |= pad_held(&pad);
    }
    return held;
}

void merged_button_event(merged_input_t* merged, game_input_t* input, i32 button, bool down)
{
    if (button < 0 || button >= BUTTON_COUNT) {
        return;
    }
    merged->keyboard =
        down ? (merged->keyboard | button_bit(button)) : (merged->keyboard & ~button_bit(button));
    publish(merged, input);
}

bool merged_pad_added(merged_input_t* merged, i32 id)
{
    // The search for a known id covers the slots before a free one is taken; otherwise a repeated
    // id could claim an earlier, freed slot and exist twice.
    if (find_pad(merged, id) != nullptr) {
        return true;
    }
    for (pad_t& pad : merged->pads) {
        if (!pad.in_use) {
            pad = {};
            pad.in_use = true;
            pad.id = id;
            return true;
        }
    }
    return false;
}

void merged_pad_removed(merged_input_t* merged, game_input_t* input, i32 id)
{
    pad_t* pad = find_pad(merged, id);
    if (pad == nullptr) {
        return;
    }
    *pad = {};
    // The slot is already cleared here, so its buttons go up unless another source still holds
    // them.
    publish(merged, input);
}

void merged_pad_control(merged_input_t* merged, game_input_t* input, i32 id, i32 control, bool down)
{
    pad_t* pad = find_pad(merged, id);
    if (pad == nullptr || control < 0 || control >= PAD_CONTROL_COUNT) {
        return;
    }
    pad->controls =
        down ? (pad->controls | control_bit(control)) : (pad->controls & ~control_bit(control));
    // Checked here as well as in the tick, so a release and new press between two ticks cannot
    // continue the old hold, and escape goes up in the publish below.
    if ((pad->controls & QUIT_CONTROLS) != QUIT_CONTROLS) {
        // The hold is broken: a new one starts from the beginning.
        pad->quit_timing = false;
        pad->quit_reached = false;
    }
    publish(merged, input);
}

void merged_pad_axis(merged_input_t* merged, game_input_t* input, i32 id, i32 axis, i32 value)
{
    pad_t* pad = find_pad(merged, id);
    if (pad == nullptr) {
        return;
    }
    if (axis == PAD_STICK_X) {
        // Both directions are updated from one value: -12000 gives left a travel of 12000 and
        // right -12000, so a swing across the centre releases the opposite side.
        stick_direction(pad, BUTTON_LEFT, -value);
        stick_direction(pad, BUTTON_RIGHT, value);
    } else if (axis == PAD_STICK_Y) {
        stick_direction(pad, BUTTON_UP, -value);
        stick_direction(pad, BUTTON_DOWN, value);
    } else {
        return;
    }
    publish(merged, input);
}

void merged_input_tick(merged_input_t* merged, game_input_t* input, f64 now_seconds)
{
    for (pad_t& pad : merged->pads) {
        if (!pad.in_use) {
            continue;
        }
        if ((pad.controls & QUIT_CONTROLS) != QUIT_CONTROLS) {
            pad.quit_timing = false;
            pad.quit_reached = false;
        } else if (!pad.quit_timing) {
            // The first tick that sees both down only notes the time. Started at 5.0, a tick at
            // 5.9 changes nothing and one at 6.0 sets quit_reached.
            pad.quit_timing = true;
            pad.quit_since = now_seconds;
        } else if (now_seconds - pad.quit_since >= QUIT_HOLD_SECONDS) {
            pad.quit_reached = true;
        }
    }
    publish(merged, input);
}
