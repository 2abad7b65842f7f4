// The keyboard and any number of game controllers driving the one player.
// Each source holds a set of buttons; a button is down while any source holds
// it, and the game's game_input_t changes only when that merged state changes,
// through the key-event rule (apply_button_event): a pad press while the key is
// held is no new press, and a controller that goes away releases what it held.
//
// Controllers arrive as plain numbers (the shell's own id for each one, its
// buttons as pad_control_t, stick positions as SDL reports them, -32768 to
// 32767 with y growing downwards), so this module and its tests need no SDL
// and any shell can feed it. The mapping:
//   d-pad and left stick  -> left, right, up, down
//   south (A) and Start   -> z          west (X)  -> x
//   east (B)              -> s          north (Y) -> a
//   Back and Start held together for QUIT_HOLD_SECONDS -> escape
// The stick presses a direction past STICK_PRESS_TRAVEL and lets it go only
// below STICK_RELEASE_TRAVEL, so a resting or drifting stick presses nothing.
//
// Every call that changes a source takes the game_input_t to pass the merged
// changes to; with a null input only the sources are tracked and the caller
// applies merged_held() itself. merged_input_t is zero when nothing is held and
// no controller is known. Main thread only; the record is the caller's.
#pragma once

#include "api/input.h"
#include "api/types.h"

enum pad_control_t : i32 {
    PAD_SOUTH = 0,
    PAD_EAST,
    PAD_WEST,
    PAD_NORTH,
    PAD_BACK,
    PAD_START,
    PAD_DPAD_UP,
    PAD_DPAD_DOWN,
    PAD_DPAD_LEFT,
    PAD_DPAD_RIGHT,
    PAD_CONTROL_COUNT
};

enum pad_axis_t : i32 {
    PAD_STICK_X = 0, // left stick, negative to the left
    PAD_STICK_Y,     // left stick, negative upwards
};

constexpr i32 MAX_PADS = 8;                // controllers followed at once; more are ignored
constexpr i32 STICK_PRESS_TRAVEL = 11000;  // stick units of 32767: about a third
constexpr i32 STICK_RELEASE_TRAVEL = 8000; // stick units of 32767: about a quarter
constexpr f64 QUIT_HOLD_SECONDS = 1.0;     // s, Back and Start together before escape

struct pad_t {
    bool in_use;
    i32 id;            // the shell's id for this controller
    u32 controls;      // bit c: pad_control_t c is down
    u32 stick;         // bit b: the stick presses button b (left, right, up, down)
    bool quit_timing;  // Back and Start are both down since quit_since
    f64 quit_since;    // s, the caller's clock
    bool quit_reached; // held long enough: the pad holds escape
};

struct merged_input_t {
    u32 keyboard; // bit b: the keyboard holds button b
    u32 applied;  // the merged state last passed to a game_input_t
    pad_t pads[MAX_PADS];
};

// The buttons any source holds now.
u32 merged_held(const merged_input_t* merged);

// A key event on `button`, which the shell's key map named; -1 (a key of no
// button) and other positions outside the buttons are ignored.
void merged_button_event(merged_input_t* merged, game_input_t* input, i32 button, bool down);

// A controller arrived; false when MAX_PADS are already followed (it is then
// ignored). A known id is accepted again without change.
bool merged_pad_added(merged_input_t* merged, i32 id);

// A controller went away: what it held is released.
void merged_pad_removed(merged_input_t* merged, game_input_t* input, i32 id);

// One of a controller's buttons went down or up; unknown ids are ignored.
void merged_pad_control(merged_input_t* merged, game_input_t* input, i32 id, i32 control,
                        bool down);

// A stick axis moved to `value` (-32768 to 32767); unknown ids are ignored.
void merged_pad_axis(merged_input_t* merged, game_input_t* input, i32 id, i32 axis, i32 value);

// Once per frame with the caller's clock: Back and Start held together for
// QUIT_HOLD_SECONDS make that controller hold escape until either goes up.
void merged_input_tick(merged_input_t* merged, game_input_t* input, f64 now_seconds);
