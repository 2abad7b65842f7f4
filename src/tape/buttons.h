// Buttons as tapes name and press them: the lower-case names of the tape
// lines, and the rule that turns the buttons held during a frame into the
// key events a shell would have delivered, through the key-event rule of
// api/input.h. A set of held buttons is a mask, bit b for
// button b.
// Main thread; no state of its own.
#pragma once

#include "api/input.h"
#include "api/types.h"

#include <cstddef>

// The lower-case name of a button ("left", "z", "f11"), or "" outside the table.
const char* button_name(i32 button);

// The button named by the `length` characters at `name`, or -1.
i32 button_by_name(const char* name, size_t length);

// Before a frame: the buttons of `was_held` not in `held` go up, then the
// ones of `held` not in `was_held` go down, each in button order.
void apply_held_buttons(game_input_t* input, u32 was_held, u32 held);
