// The desktop's keyboard: the SDL key symbol (the layout's keycode, not the
// scan code) of each of the game's 21 buttons. The event drain of shell_loop
// names the button of every key event here and hands it to the merge. Letters
// are SDL's lower-case symbols, which SDL reports with or without Shift or
// Caps Lock; modifiers are never looked at. Main thread; no state.
#pragma once

#include "api/types.h"

#include <SDL2/SDL_keycode.h>

// The button an SDL key symbol drives, or -1 for a key of no button.
i32 button_for_sdl_key(SDL_Keycode key_symbol);
