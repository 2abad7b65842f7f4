// The browser's game controllers in the desktop's terms: a pad of the Gamepad
// API with the "standard" mapping becomes the controls and stick positions
// that the merge of the keyboard and the controllers (merged_input.h) takes
// from SDL's GameController API, so that both shells feed the one merge.
// The standard mapping's buttons: 0 south (A), 1 east (B), 2 west (X),
// 3 north (Y), 8 Back, 9 Start, 12 to 15 the d-pad up, down, left, right;
// its axes 0 and 1 are the left stick from -1 to 1, y growing downwards, as
// SDL's. A pad's id in the merge is its Gamepad `index`. Plain C++ without
// the browser, so the native tests check it too; no state of its own.
#pragma once

#include "api/input.h"
#include "api/types.h"
#include "input/merged_input.h"

constexpr i32 DOM_PAD_SLOTS = 32; // Gamepad indices followed, 0 to 31; others are ignored

// The pad_control_t of a standard-mapping button, or -1 for the ones that
// drive nothing (shoulders, triggers, stick clicks, the home button).
i32 dom_pad_control(i32 standard_button);

// A Gamepad axis value (-1 to 1) as SDL's stick position (-32768 to 32767);
// values beyond the range are clamped and a NaN reads as the rest position.
i32 dom_pad_axis_value(f64 value);

// One sampled pad, already known to the merge under `index`: its buttons'
// pressed states and its axes, as many as the browser reports.
void dom_pad_feed(merged_input_t* merged, game_input_t* input, i32 index, const bool* pressed,
                  i32 button_count, const f64* axes, i32 axis_count);

// The pads of the previous sample (bit i: index i) that the new sample no
// longer has (`seen`) went away: what they held is released.
void dom_pads_release_missing(merged_input_t* merged, game_input_t* input, u32 previous, u32 seen);
