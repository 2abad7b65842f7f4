// The replay script format that tethrix-replay reads and tethrix-make-scripts
// writes: one frame a line, "DT KEYS". DT is the frame's seconds (a plain
// decimal number, 0 to 86400), KEYS "-" or the comma-separated names of the
// buttons held during the frame (tape/buttons.h). Blank lines and lines
// starting with '#' are skipped. Main thread; the frames are the caller's.
#pragma once

#include "api/types.h"

#include <cstdio>
#include <vector>

constexpr f64 SCRIPT_MAX_FRAME_SECONDS = 86400.0; // s; far longer frames would stall the step clock

struct script_frame_t {
    f64 dt_seconds;
    u32 held; // button_bit(b) set: button b is held during the frame
};

// Reads the whole script at `path` into `frames`. When the file cannot be
// read or a line is malformed, prints "PROGRAM: PATH: line N: ..." (or why
// the file cannot be read) on standard error and returns false.
bool read_script(const char* program, const char* path, std::vector<script_frame_t>* frames);

// Writes one frame line: the seconds from whole nanoseconds with nine
// decimals, then the held buttons' names in button order, or "-".
void write_script_frame(FILE* out, u64 nanoseconds, u32 held);

// Writes one frame line for a frame time measured in seconds (0 to
// SCRIPT_MAX_FRAME_SECONDS): printed with 17 significant digits, so that it
// reads back as the very same 64-bit value; the buttons as above. Returns
// the characters written, or -1 when the stream reported an error.
int write_script_frame_seconds(FILE* out, f64 dt_seconds, u32 held);
