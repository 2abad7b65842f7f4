// The keyboard as the game sees it: one game_input_t of 21 buttons, owned by
// the shell, written while it drains its events (apply_button_event) and read
// and partly cleared by the game. The rule speaks the game's buttons only:
// each shell maps its own native keys to buttons first (the desktop its SDL
// key symbols, the browser its DOM key values, the headless driver the button
// names of its tapes). Main thread only.
#pragma once

#include "api/types.h"

// Button positions; the game addresses buttons by these indices.
enum button_t : i32 {
    BUTTON_LEFT = 0,
    BUTTON_RIGHT,
    BUTTON_UP,
    BUTTON_DOWN,
    BUTTON_Z,
    BUTTON_X,
    BUTTON_S,
    BUTTON_A,
    BUTTON_ESCAPE,
    BUTTON_F1,
    BUTTON_F2,
    BUTTON_F3,
    BUTTON_F4,
    BUTTON_F5,
    BUTTON_F6,
    BUTTON_F7,
    BUTTON_F8,
    BUTTON_F9,
    BUTTON_F10,
    BUTTON_F11,
    BUTTON_F12,
    BUTTON_COUNT // 21
};

struct button_state_t {
    u8 ended_down;             // 1 while the key is held, as of its last key event
    u32 half_transition_count; // changes of ended_down since the count was last cleared
};

struct game_input_t {
    button_state_t buttons[BUTTON_COUNT];
};

// A set of buttons as a mask: bit b for button b.
constexpr u32 button_bit(i32 button)
{
    return 1u << button;
}

constexpr u32 ALL_BUTTONS = (1u << BUTTON_COUNT) - 1; // every button's bit

// Pressed since its count was last cleared: down now, and changed at least once.
inline bool button_pressed(const button_state_t& button)
{
    return button.ended_down != 0 && button.half_transition_count != 0;
}

inline bool button_held(const button_state_t& button)
{
    return button.ended_down != 0;
}

// The key-event rule, for one key going down or up on `button`: a key-down
// on an up button (or a key-up on a down one) flips ended_down and counts one
// transition; anything else changes nothing. A position outside the buttons
// (-1, what the shells' key maps give for a key of no button) is ignored.
void apply_button_event(game_input_t* input, i32 button, bool is_down);
