// DOM key values to SDL key symbols (see dom_keys.h). SDL gives a printable
// key its lower-case character as the symbol, and every other key its scan
// code with bit 30 set; the named keys below are those of the game's table.
#include "shells/web/dom_keys.h"

#include <string.h>

namespace
{

constexpr i32 SCANCODE_KEY_FLAG = 1 << 30; // SDLK_SCANCODE_MASK
constexpr i32 ESCAPE_SYMBOL = 0x1B;        // SDLK_ESCAPE

struct named_key_t {
    const char* dom_key;
    i32 scancode; // SDL_Scancode
};

constexpr named_key_t NAMED_KEYS[] = {
    {"ArrowRight", 79}, {"ArrowLeft", 80}, {"ArrowDown", 81}, {"ArrowUp", 82},
    {"F1", 58},         {"F2", 59},        {"F3", 60},        {"F4", 61},
    {"F5", 62},         {"F6", 63},        {"F7", 64},        {"F8", 65},
    {"F9", 66},         {"F10", 67},       {"F11", 68},       {"F12", 69},
};

} // namespace

i32 dom_key_symbol(const char* key)
{
    if (key == nullptr || key[0] == '\0') {
        return 0;
    }
    // One printable ASCII character: the character, letters in lower case.
    if (key[1] == '\0' && key[0] >= ' ' && key[0] <= '~') {
        char c = key[0];
        if (c >= 'A' && c <= 'Z') {
            c = char(c - 'A' + 'a');
        }
        return i32(c);
    }
    if (strcmp(key, "Escape") == 0) {
        return ESCAPE_SYMBOL;
    }
    for (const named_key_t& named : NAMED_KEYS) {
        if (strcmp(key, named.dom_key) == 0) {
            return named.scancode | SCANCODE_KEY_FLAG;
        }
    }
    return 0;
}
