// The key table (see sdl_keys.h).
#include "shells/desktop/sdl_keys.h"

#include "api/input.h"

namespace
{

// Indexed by button position.
constexpr SDL_Keycode KEY_TABLE[BUTTON_COUNT] = {
    SDLK_LEFT, SDLK_RIGHT,  SDLK_UP, SDLK_DOWN, SDLK_z,   SDLK_x,   SDLK_s,
    SDLK_a,    SDLK_ESCAPE, SDLK_F1, SDLK_F2,   SDLK_F3,  SDLK_F4,  SDLK_F5,
    SDLK_F6,   SDLK_F7,     SDLK_F8, SDLK_F9,   SDLK_F10, SDLK_F11, SDLK_F12,
};

} // namespace

// Searches the table from position 0, and the index of the match is itself the button: SDLK_LEFT
// gives 0, SDLK_z gives 4.
i32 button_for_sdl_key(SDL_Keycode key_symbol)
{
    for (i32 button = 0; button < BUTTON_COUNT; ++button) {
        if (KEY_TABLE[button] == key_symbol) {
            return button;
        }
    }
    // No button has a negative position, so a caller must check for -1 before using the result as
    // an index.
    return -1;
}
