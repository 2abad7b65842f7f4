// The browser's keyboard: the `key` of a DOM keyboard event ("z", "Z",
// "ArrowLeft", "F11", "Escape") names the game's button it drives. Like the
// desktop's SDL key symbols, `key` follows the keyboard layout; a letter
// counts the same with or without Shift or Caps Lock. Plain C++ without the
// browser, so the native tests check it too; no state.
#pragma once

#include "api/types.h"

// The button a DOM key value drives, or -1 for a key of no button (the page
// then keeps the key: Tab, Enter, ...).
i32 dom_key_button(const char* key);
