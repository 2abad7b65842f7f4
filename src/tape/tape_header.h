// The first line of an input tape: a comment that names the tape format, the
// program that recorded it and how to replay it,
//   "# tethrix tape 1, recorded by RECORDER; replay it with: tethrix-replay FILE"
// where RECORDER is the recording program with its version ("tethrix 1.0.0",
// or the browser build's "tethrix 1.0.0 in the browser"). Readers skip it as
// a comment; the frame lines follow (write_tape_frame_seconds).
// Main thread; no state of its own.
#pragma once

#include <cstdio>

constexpr const char* TAPE_FIRST_LINE_START = "# tethrix tape 1"; // what every tape begins with

// Writes the first line; the characters written, or -1 after a stream error.
int write_tape_first_line(FILE* out, const char* recorder);
