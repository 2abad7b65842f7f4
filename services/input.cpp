// The key table and the key-event rule behind game_input_t (see input.h).
// Key symbols are SDL keycodes as plain integers, so this file needs no SDL;
// the shell calls apply_key_event for every SDL_KEYDOWN and SDL_KEYUP while
// it drains the event queue. Main thread only; no state of its own.
#include "api/input.h"

namespace
{

// SDL keycodes (SDLK_*), indexed by button position. Letters are SDL's
// lower-case symbols, which SDL reports with or without Shift or Caps Lock.
constexpr i32 KEY_TABLE[BUTTON_COUNT] = {
    0x40000050, // SDLK_LEFT
    0x4000004F, // SDLK_RIGHT
    0x40000052, // SDLK_UP
    0x40000051, // SDLK_DOWN
    0x7A,       // SDLK_z
    0x78,       // SDLK_x
    0x73,       // SDLK_s
    0x61,       // SDLK_a
    0x1B,       // SDLK_ESCAPE
    0x4000003A, // SDLK_F1
    0x4000003B, // SDLK_F2
    0x4000003C, // SDLK_F3
    0x4000003D, // SDLK_F4
    0x4000003E, // SDLK_F5
    0x4000003F, // SDLK_F6
    0x40000040, // SDLK_F7
    0x40000041, // SDLK_F8
    0x40000042, // SDLK_F9
    0x40000043, // SDLK_F10
    0x40000044, // SDLK_F11
    0x40000045, // SDLK_F12
};

} // namespace

i32 button_for_key(i32 key_symbol)
{
    for (i32 button = 0; button < BUTTON_COUNT; ++button) {
        if (KEY_TABLE[button] == key_symbol) {
            return button;
        }
    }
    return -1;
}

void apply_key_event(game_input_t* input, i32 key_symbol, bool is_key_down)
{
    i32 button = button_for_key(key_symbol);
    if (button < 0) {
        return;
    }
    button_state_t* state = &input->buttons[button];
    // Only a change counts: auto-repeat downs on a held key and an up for a
    // key that was never seen going down leave the button as it is.
    bool is_down = state->ended_down != 0;
    if (is_down != is_key_down) {
        state->ended_down = is_key_down ? 1 : 0;
        state->half_transition_count += 1;
    }
}

i32 key_for_button(i32 button)
{
    if (button < 0 || button >= BUTTON_COUNT) {
        return 0;
    }
    return KEY_TABLE[button];
}
