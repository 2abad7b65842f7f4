// Input tapes of the tethrix program. A tape is a replay script (the format of
// tape/script.h) that tethrix-replay runs as it is: a first comment line
// naming the tape format and the program's version, then one line per
// displayed frame with the frame's seconds, written so that they read back as
// the same 64-bit value, and the buttons held during the frame.
//  - Recording (--record): the file is created before the window opens and
//    never replaces one that exists unless asked to (--force); each line is
//    flushed as it is written, so a crash or a kill loses at most the frame
//    being written. A write that fails (a full disk) prints one line, cuts
//    the file back to its last whole line and stops the recording; the game
//    goes on.
//  - Playing (--play): the whole tape is read before the window opens; a tape
//    that cannot be read or has a malformed line is refused with its line
//    number, as tethrix-replay does. The shell then runs the game from the
//    tape's frames at their recorded pace (shell_loop.cpp).
// Main thread only. The records are the caller's; a recorder's file stays
// open until the recording stops or the process ends.
#pragma once

#include "api/types.h"
#include "tape/script.h"

#include <cstdio>
#include <vector>

constexpr const char* TAPE_FIRST_LINE_START = "# tethrix tape 1"; // what every tape begins with

struct tape_recorder_t {
    FILE* file;       // null when not recording, or after a failed write
    const char* path; // as given on the command line
    long whole_bytes; // bytes of whole lines written and flushed
};

struct tape_player_t {
    const script_frame_t* frames; // the tape's frames, read before start-up
    u32 frame_count;
    u32 next_frame;    // the frame the next pass runs
    bool ended;        // every frame was shown, or the tape ended the game
    f64 origin;        // s, monotonic clock: when the first frame was shown
    f64 tape_seconds;  // s, the tape's time of the frame being shown
    f64 next_deadline; // s, monotonic clock: when the frame being drawn is due
};

// Creates the tape at `path` (replacing a file there only when `force`) and
// writes its first line. When the file cannot be created prints one line on
// standard error and returns false (the program then exits with status 2).
bool tape_create(tape_recorder_t* recorder, const char* path, bool force, const char* version);

// Appends one frame and flushes it; after a failed write, does nothing.
void tape_record_frame(tape_recorder_t* recorder, f64 dt_seconds, u32 held);

// Reads the tape at `path` into `frames`; false after printing why it cannot
// be played.
bool tape_read(const char* path, std::vector<script_frame_t>* frames);
