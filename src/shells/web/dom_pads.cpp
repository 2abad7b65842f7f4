// The standard Gamepad mapping as the merge's controls (see dom_pads.h).
#include "shells/web/dom_pads.h"

namespace
{

constexpr i32 STICK_MAX = 32767;  // SDL's stick position all the way right or down
constexpr i32 STICK_MIN = -32768; // SDL's stick position all the way left or up

struct standard_button_t {
    i32 button; // index in the standard mapping's buttons
    i32 control;
};

constexpr standard_button_t STANDARD_BUTTONS[] = {
    {0, PAD_SOUTH},      {1, PAD_EAST},        {2, PAD_WEST},     {3, PAD_NORTH},
    {8, PAD_BACK},       {9, PAD_START},       {12, PAD_DPAD_UP}, {13, PAD_DPAD_DOWN},
    {14, PAD_DPAD_LEFT}, {15, PAD_DPAD_RIGHT},
};

} // namespace

i32 dom_pad_control(i32 standard_button)
{
    for (const standard_button_t& entry : STANDARD_BUTTONS) {
        if (entry.button == standard_button) {
            return entry.control;
        }
    }
    return -1;
}

i32 dom_pad_axis_value(f64 value)
{
    if (!(value == value)) {
        return 0;
    }
    if (value >= 1.0) {
        return STICK_MAX;
    }
    if (value <= -1.0) {
        return STICK_MIN;
    }
    // Each half of the range to its own end, rounded to the nearest step.
    if (value >= 0.0) {
        return i32(value * f64(STICK_MAX) + 0.5);
    }
    return -i32(-value * f64(-STICK_MIN) + 0.5);
}

void dom_pad_feed(merged_input_t* merged, game_input_t* input, i32 index, const bool* pressed,
                  i32 button_count, const f64* axes, i32 axis_count)
{
    // The merge passes on only what changed, so the whole state goes in.
    for (const standard_button_t& entry : STANDARD_BUTTONS) {
        const bool down = entry.button < button_count && pressed[entry.button];
        merged_pad_control(merged, input, index, entry.control, down);
    }
    merged_pad_axis(merged, input, index, PAD_STICK_X,
                    axis_count > 0 ? dom_pad_axis_value(axes[0]) : 0);
    merged_pad_axis(merged, input, index, PAD_STICK_Y,
                    axis_count > 1 ? dom_pad_axis_value(axes[1]) : 0);
}

void dom_pads_release_missing(merged_input_t* merged, game_input_t* input, u32 previous, u32 seen)
{
    const u32 gone = previous & ~seen;
    for (i32 index = 0; index < DOM_PAD_SLOTS; ++index) {
        if ((gone & (1u << index)) != 0) {
            merged_pad_removed(merged, input, index);
        }
    }
}
