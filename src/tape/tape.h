// The replay script format that tethrix-replay reads and tethrix-make-tapes
// writes: one frame a line, "DT KEYS". DT is the frame's seconds (a plain
// decimal number, 0 to 86400), KEYS "-" or the comma-separated names of the
// buttons held during the frame (tape/buttons.h). Blank lines and lines
// starting with '#' are skipped.
//
// Scripts are read as they run, a line at a time through a fixed buffer, so
// a reader's memory does not depend on the script's length. A line holds at
// most SCRIPT_MAX_LINE_BYTES bytes before its line end ("\n", or "\r\n"); a
// longer one, or a file that ends without a line end after more than that,
// is refused without reading on. A line holding a NUL byte, a first line
// starting with a byte-order mark and a script with no frame lines are
// refused too. Every refusal is one line on standard error,
// "PROGRAM: PATH: line N: ...", quoting at most SCRIPT_QUOTE_BYTES bytes of
// the offending text with the bytes that are not printable ASCII escaped
// ("\x1b", api/quote_text.h), so that nothing of the file reaches a terminal
// raw; PATH is shown escaped the same way.
// Main thread; a reader belongs to its caller.
#pragma once

#include "api/quote_text.h"
#include "api/types.h"

#include <cstddef>
#include <cstdio>

constexpr f64 SCRIPT_MAX_FRAME_SECONDS = 86400.0; // s; far longer frames would stall the step clock
constexpr size_t SCRIPT_MAX_LINE_BYTES = 4096;    // bytes of one line, without its line end
constexpr size_t SCRIPT_QUOTE_BYTES = QUOTE_TEXT_BYTES; // bytes of a bad line that a message quotes
constexpr size_t SCRIPT_BUFFER_BYTES = 65536;           // bytes read from the file at a time

struct script_frame_t {
    f64 dt_seconds;
    u32 held; // button_bit(b) set: button b is held during the frame
};

struct script_reader_t {
    FILE* file;          // null once closed
    const char* program; // names the messages
    const char* path;
    u64 line_number; // of the line read last
    u64 frames_read; // frame lines read since the start of the file
    u64 frame_count; // frames in the file, when it was checked first; else 0
    size_t start;    // buffer[start, end): the bytes read but not used yet
    size_t end;
    bool file_ended;                      // no more bytes come from the file
    char buffer[SCRIPT_BUFFER_BYTES + 1]; // one more, for the NUL ending a line
};

enum script_read_t : i32 {
    SCRIPT_FRAME = 0, // a frame was read
    SCRIPT_END,       // no frame is left
    SCRIPT_REFUSED,   // the file cannot be read on: the reason was printed
};

// Opens the script at `path` and checks all of it: every line is read and
// parsed, the first bad one refused, and a script with no frame line refused
// ("holds no frames"); then the reader goes back to the first line, with
// frame_count set. A file that cannot be gone back in (a pipe) is not read
// ahead: its lines are checked as they are read. Returns false after
// printing why the script cannot be run; the reader is then closed.
bool script_open(script_reader_t* reader, const char* program, const char* path);

// The next frame of the script, or the end, or a refusal (printed; the
// reader is then closed). A script that ends before its first frame line is
// refused as holding no frames.
script_read_t script_read_frame(script_reader_t* reader, script_frame_t* frame);

// Closes the file; again does nothing.
void script_close(script_reader_t* reader);

// Writes one frame line: the seconds from whole nanoseconds with nine
// decimals, then the held buttons' names in button order, or "-".
void write_script_frame(FILE* out, u64 nanoseconds, u32 held);

// Writes one frame line for a frame time measured in seconds (0 to
// SCRIPT_MAX_FRAME_SECONDS): printed with 17 significant digits, so that it
// reads back as the very same 64-bit value; the buttons as above. Returns
// the characters written, or -1 when the stream reported an error.
int write_script_frame_seconds(FILE* out, f64 dt_seconds, u32 held);
