// Outside bytes in a message: a file's text, a file name, an argument, a WAV
// file's tag. Printable ASCII is shown as it is, a backslash as "\\" and every
// other byte as "\xHH", so that nothing of the outside reaches a terminal raw
// (an escape sequence there could retitle it or clear the screen). Header
// only, usable from every library; any thread (no state).
#pragma once

#include <cstddef>
#include <cstring>

constexpr size_t QUOTE_TEXT_BYTES = 40; // bytes of a text that a message quotes
constexpr size_t QUOTE_TEXT_SIZE = 4 * QUOTE_TEXT_BYTES + 4; // bytes, for quote_text's out
constexpr size_t QUOTE_NAME_BYTES = 4096;                    // bytes of a name shown whole
constexpr size_t QUOTE_NAME_SIZE = 4 * QUOTE_NAME_BYTES + 4; // bytes, for quote_name's out

// Writes at most `shown` of the `length` bytes of `text` into `out` (of
// `out_size` bytes) escaped as above, with "..." after when there were more;
// always NUL-terminated when out_size > 0. Returns `out`.
inline const char* quote_bytes(const char* text, size_t length, size_t shown, char* out,
                               size_t out_size)
{
    const char* HEX = "0123456789abcdef";
    size_t written = 0;
    if (shown > length) {
        shown = length;
    }
    for (size_t i = 0; i < shown && written + 5 < out_size; ++i) {
        const unsigned char byte = static_cast<unsigned char>(text[i]);
        if (byte == '\\') {
            out[written++] = '\\';
            out[written++] = '\\';
        } else if (byte >= 0x20 && byte < 0x7f) {
            out[written++] = char(byte);
        } else {
            out[written++] = '\\';
            out[written++] = 'x';
            out[written++] = HEX[byte >> 4];
            out[written++] = HEX[byte & 0xf];
        }
    }
    if (shown < length && written + 4 <= out_size) {
        memcpy(out + written, "...", 3);
        written += 3;
    }
    if (out_size > 0) {
        out[written < out_size ? written : out_size - 1] = '\0';
    }
    return out;
}

// A text that a message quotes: at most QUOTE_TEXT_BYTES of it (`out` of at
// least QUOTE_TEXT_SIZE bytes).
inline void quote_text(const char* text, size_t length, char* out, size_t out_size)
{
    quote_bytes(text, length, QUOTE_TEXT_BYTES, out, out_size);
}

// A NUL-terminated file name, shown whole up to QUOTE_NAME_BYTES (`out` of
// QUOTE_NAME_SIZE bytes). Returns `out`, for a printf argument.
inline const char* quote_name(const char* name, char* out, size_t out_size)
{
    return quote_bytes(name, strlen(name), QUOTE_NAME_BYTES, out, out_size);
}
