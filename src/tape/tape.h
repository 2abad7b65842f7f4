// The tape format that tethrix-replay reads, tethrix records and plays and
// tethrix-make-tapes writes: one frame a line, "DT KEYS". DT is the frame's seconds (a plain
// decimal number, 0 to 86400), KEYS "-" or the comma-separated names of the
// buttons held during the frame (tape/buttons.h). Blank lines and lines
// starting with '#' are skipped.
//
// Tapes are read as they run, a line at a time through a fixed buffer, so
// a reader's memory does not depend on the tape's length. A line holds at
// most TAPE_MAX_LINE_BYTES bytes before its line end ("\n", or "\r\n"); a
// longer one, or a file that ends without a line end after more than that,
// is refused without reading on. A line holding a NUL byte, a first line
// starting with a byte-order mark and a tape with no frame lines are
// refused too. Every refusal is one line on standard error,
// "PROGRAM: PATH: line N: ...", quoting at most TAPE_QUOTE_BYTES bytes of
// the offending text with the bytes that are not printable ASCII escaped
// ("\x1b", api/quote_text.h), so that nothing of the file reaches a terminal
// raw; PATH is shown escaped the same way.
// Main thread; a reader belongs to its caller.
#pragma once

#include "api/quote_text.h"
#include "api/types.h"

#include <cstddef>
#include <cstdio>

constexpr f64 TAPE_MAX_FRAME_SECONDS = 86400.0; // s; far longer frames would stall the step clock
constexpr size_t TAPE_MAX_LINE_BYTES = 4096;    // bytes of one line, without its line end
constexpr size_t TAPE_QUOTE_BYTES = QUOTE_TEXT_BYTES; // bytes of a bad line that a message quotes
constexpr size_t TAPE_BUFFER_BYTES = 65536;           // bytes read from the file at a time

struct tape_frame_t {
    f64 dt_seconds;
    u32 held; // button_bit(b) set: button b is held during the frame
};

struct tape_reader_t {
    FILE* file;          // null once closed
    const char* program; // names the messages
    const char* path;
    u64 line_number; // of the line read last
    u64 frames_read; // frame lines read since the start of the file
    u64 frame_count; // frames in the file, when it was checked first; else 0
    size_t start;    // buffer[start, end): the bytes read but not used yet
    size_t end;
    bool file_ended;                    // no more bytes come from the file
    char buffer[TAPE_BUFFER_BYTES + 1]; // one more, for the NUL ending a line
};

enum tape_read_t : i32 {
    TAPE_FRAME = 0, // a frame was read
    TAPE_END,       // no frame is left
    TAPE_REFUSED,   // the file cannot be read on: the reason was printed
};

// Opens the tape at `path` and checks all of it: every line is read and
// parsed, the first bad one refused, and a tape with no frame line refused
// ("holds no frames"); then the reader goes back to the first line, with
// frame_count set. A file that cannot be gone back in (a pipe) is not read
// ahead: its lines are checked as they are read. Returns false after
// printing why the tape cannot be run; the reader is then closed.
bool tape_reader_open(tape_reader_t* reader, const char* program, const char* path);

// The next frame of the tape, or the end, or a refusal (printed; the
// reader is then closed). A tape that ends before its first frame line is
// refused as holding no frames.
tape_read_t tape_read_frame(tape_reader_t* reader, tape_frame_t* frame);

// Closes the file; again does nothing.
void tape_reader_close(tape_reader_t* reader);

// Writes one frame line: the seconds from whole nanoseconds with nine
// decimals, then the held buttons' names in button order, or "-".
void write_tape_frame(FILE* out, u64 nanoseconds, u32 held);

// Writes one frame line for a frame time measured in seconds (0 to
// TAPE_MAX_FRAME_SECONDS): printed with 17 significant digits, so that it
// reads back as the very same 64-bit value; the buttons as above. Returns
// the characters written, or -1 when the stream reported an error.
int write_tape_frame_seconds(FILE* out, f64 dt_seconds, u32 held);
