// Input tapes in the browser shell: recording the run being played and
// watching a tape, in the desktop's tape format (tape/tape.h,
// tape/tape_header.h), with the tape reader and writer of tape/.
//  - Recording (web_tape_record, from the page's "Record"): a tape replays
//    from the game's first frame, so recording starts a fresh run, whose
//    every frame is appended to a file of the module's memory file system as
//    it is handed to the game: its seconds with 17 significant digits and
//    the buttons held, from the keys, the touch controls and the pads
//    together. The shell hands the game its buttons once a frame, recording
//    or not, so recording changes nothing of what the game gets. The page
//    reads the file for "Save tape" (web_tape_recording_path).
//  - Playing (web_tape_play, from "Open tape", a dropped file or the page's
//    address): the tape, written into the memory file system by the page, is
//    checked whole first and refused with the desktop's message (line number,
//    quoted and escaped) on standard error, which the page shows; the game
//    that was running then goes on. A good tape starts a fresh run that shows
//    the tape's frames at their recorded pace, each with the tape's frame
//    time, as tethrix --play does: the game's keys do nothing (the shell
//    leaves the tape on Escape), and after the last frame the picture stays
//    with a line saying so. The lines that tethrix-replay --last prints for
//    the tape are kept for the page (web_tape_last_lines).
// Main thread only; one recorder and one player for the page.
#pragma once

#include "api/input.h"
#include "api/platform_api.h"
#include "api/types.h"

// What the tapes need of the shell.
struct web_tape_host_t {
    void* game_memory;        // GAME_MEMORY_SIZE bytes
    game_input_t* input;      // what the game is handed
    u32* applied_held;        // the buttons last applied to *input
    platform_api_t* services; // the shell's table
    void (*restart_game)();   // a fresh game: zeroed memory, nothing held, the clock from now
};

// Once, before the first frame; the host is kept.
void web_tapes_attach(const web_tape_host_t* host);

// After each game call of a frame not played from a tape: records the
// frame when a recording runs.
void web_tapes_record_frame(f64 dt_seconds, u32 held);

// A tape is being shown (also after its end, until the page leaves it).
bool web_tapes_playing();

// One animation frame while a tape is shown, at `now` (s, monotonic clock):
// the tape's frames that are due run, then the picture is the last one's;
// after the end the last picture is drawn again with its line.
void web_tapes_play_pass(f64 now);

// Stops showing the tape (the page left it).
void web_tapes_stop_playing();
