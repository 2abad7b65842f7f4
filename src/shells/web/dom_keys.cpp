// DOM key values to buttons (see dom_keys.h).
#include "shells/web/dom_keys.h"

#include "api/input.h"

#include <string.h>

namespace
{

struct dom_key_t {
    const char* key;
    i32 button;
};

// Letters are matched in either case, everything else exactly.
constexpr dom_key_t DOM_KEYS[] = {
    {"ArrowLeft", BUTTON_LEFT},
    {"ArrowRight", BUTTON_RIGHT},
    {"ArrowUp", BUTTON_UP},
    {"ArrowDown", BUTTON_DOWN},
    {"z", BUTTON_Z},
    {"x", BUTTON_X},
    {"s", BUTTON_S},
    {"a", BUTTON_A},
    {"Escape", BUTTON_ESCAPE},
    {"F1", BUTTON_F1},
    {"F2", BUTTON_F2},
    {"F3", BUTTON_F3},
    {"F4", BUTTON_F4},
    {"F5", BUTTON_F5},
    {"F6", BUTTON_F6},
    {"F7", BUTTON_F7},
    {"F8", BUTTON_F8},
    {"F9", BUTTON_F9},
    {"F10", BUTTON_F10},
    {"F11", BUTTON_F11},
    {"F12", BUTTON_F12},
};

} // namespace

i32 dom_key_button(const char* key)
{
    if (key == nullptr || key[0] == '\0') {
        return -1;
    }
    // Shift or Caps Lock give an upper-case letter: the same key.
    char lower_letter[2] = {key[0], '\0'};
    if (key[1] == '\0' && key[0] >= 'A' && key[0] <= 'Z') {
        lower_letter[0] = char(key[0] - 'A' + 'a');
        key = lower_letter;
    }
    for (const dom_key_t& dom_key : DOM_KEYS) {
        if (strcmp(key, dom_key.key) == 0) {
            return dom_key.button;
        }
    }
    return -1;
}
