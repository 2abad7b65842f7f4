// The browser's keyboard in the desktop's terms: the `key` of a DOM keyboard
// event ("z", "Z", "ArrowLeft", "F11", "Escape") becomes the SDL key symbol
// that SDL reports for the same key, so that the browser shell feeds the one
// key table and key-event rule (api/input.h) as the desktop shell does. Like
// SDL's symbols, `key` follows the keyboard layout; a letter counts the same
// with or without Shift or Caps Lock. Plain C++ without the browser, so the
// native tests check it too; no state.
#pragma once

#include "api/types.h"

// The SDL key symbol for a DOM key value, or 0 for a key that has none here
// (0 is in no key table, so the rule ignores it).
i32 dom_key_symbol(const char* key);
