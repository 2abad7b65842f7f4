// Input tapes of the tethrix program, in the format of tape/tape.h, which
// tethrix-replay runs as they are: a first comment line naming the tape
// format and the program's version, then one line per displayed frame with
// the frame's seconds, written so that they read back as the same 64-bit
// value, and the buttons held during the frame.
//  - Recording (--record): the file is created before the window opens and
//    never replaces one that exists unless asked to (--force); a directory is
//    refused as such. One recorder at a time writes a file: the recorder
//    holds an advisory lock on it (tape_lock_file) from before it is
//    emptied, and a second one is refused. Each line is flushed as it is
//    written, so a crash or a kill loses at most the frame being written. A
//    write that fails (a full disk) prints one line, cuts the file back to
//    its last whole line and stops the recording; the game goes on. A
//    recording that ends before its first frame (the window could not open)
//    removes its file (tape_finish).
//  - Playing (--play): the whole tape is checked before the window opens; a
//    tape that cannot be read, has a bad line or holds no frames is refused
//    with its line number, as tethrix-replay does. The shell then reads the
//    tape's frames one at a time as it shows them, at their recorded pace
//    (shell_loop.cpp), so a long tape takes no more memory than a short one.
//    A tape that cannot be read twice (a pipe) is checked as it plays: a bad
//    line stops the play where it stands, with its line on standard error
//    and on screen, and the program then ends with status 2.
// Main thread only, but for tape_end_for_stop. The records are the caller's;
// a recorder's file stays open until the recording stops or the process
// ends. The messages show tape names escaped (api/quote_text.h).
#pragma once

#include "api/types.h"
#include "tape/tape.h"
#include "tape/tape_header.h"

#include <cstdio>

struct tape_recorder_t {
    FILE* file;       // null when not recording, or after a failed write
    const char* path; // as given on the command line
    long whole_bytes; // bytes of whole lines written and flushed
    u64 frames;       // frame lines written
    bool removable;   // a regular file, which a recording without frames removes again
};

struct tape_player_t {
    tape_reader_t* reader; // the tape, checked before start-up; read a frame a pass
    u64 next_frame;        // the frame the next pass runs
    bool ended;            // every frame was shown, or the tape ended the game
    bool refused;          // a bad line was met while playing (a pipe): status 2 at the end
    u64 bad_line;          // the refused line's number
    f64 origin;            // s, monotonic clock: when the first frame was shown
    f64 tape_seconds;      // s, the tape's time of the frame being shown
    f64 next_deadline;     // s, monotonic clock: when the frame being drawn is due
};

// Creates the tape at `path` (replacing a file there only when `force`),
// takes its lock and writes its first line. When the file cannot be created
// or another recorder holds it prints one line on standard error and
// returns false (the program then exits with status 2).
bool tape_create(tape_recorder_t* recorder, const char* path, bool force, const char* version);

// Appends one frame and flushes it; after a failed write, does nothing.
void tape_record_frame(tape_recorder_t* recorder, f64 dt_seconds, u32 held);

// The end of a recording, before the process ends: a tape without a frame
// (the game never ran) is removed, as if it had never been started.
void tape_finish(tape_recorder_t* recorder);

// Opens and checks the tape at `path` for playing; false after printing why
// it cannot be played.
bool tape_open(tape_reader_t* reader, const char* path);

// Ends the recording in progress, if any, from any thread, when the process
// is about to end without the main thread's help (stop_signals.h): waits at
// most `wait_seconds` for a line being written, then leaves the tape whole to
// its last flushed line, or removes it when it holds no frame (as
// tape_finish does). Takes the recording's lock and keeps it: the caller ends
// the process right after. Never touches the recorder's stream.
void tape_end_for_stop(f64 wait_seconds);

// Takes the advisory lock of a tape being recorded, without waiting; false
// when another process holds it. The lock goes with the descriptor.
bool tape_lock_file(int fd);
