// See buttons.h.
#include "tape/buttons.h"

#include <cstring>

namespace
{

// Indexed by button position.
constexpr const char* BUTTON_NAMES[BUTTON_COUNT] = {
    "left", "right", "up", "down", "z",  "x",  "s",  "a",   "escape", "f1",  "f2",
    "f3",   "f4",    "f5", "f6",   "f7", "f8", "f9", "f10", "f11",    "f12",
};

} // namespace

const char* button_name(i32 button)
{
    if (button < 0 || button >= BUTTON_COUNT) {
        return "";
    }
    return BUTTON_NAMES[button];
}

// `name` need not end after `length` characters, as it may point into a longer KEYS word. For
// "f1,x" the caller passes length 2: "f11" fails on its length and "f2" on its characters, so only
// "f1" matches. A length of 0 matches nothing.
i32 button_by_name(const char* name, size_t length)
{
    for (i32 button = 0; button < BUTTON_COUNT; ++button) {
        const char* candidate = BUTTON_NAMES[button];
        if (strlen(candidate) == length && strncmp(candidate, name, length) == 0) {
            return button;
        }
    }
    return -1;
}

void apply_held_buttons(game_input_t* input, u32 was_held, u32 held)
{
    // Releases get a whole pass before presses: going from mask 0b01 to 0b10, button 0 goes up
    // before button 1 goes down. A button in both masks gets no event.
    for (i32 button = 0; button < BUTTON_COUNT; ++button) {
        if ((was_held & button_bit(button)) != 0 && (held & button_bit(button)) == 0) {
            apply_button_event(input, button, false);
        }
    }
    for (i32 button = 0; button < BUTTON_COUNT; ++button) {
        if ((was_held & button_bit(button)) == 0 && (held & button_bit(button)) != 0) {
            apply_button_event(input, button, true);
        }
    }
}
