// Ending tethrix on SIGTERM and SIGINT within a second, whatever the game is
// computing. SDL turns both signals into its quit event, which the frame loop
// sees only between two game calls; one call can last many seconds (a tape
// frame of a day is millions of fixed steps). Here the program's own handler
// takes both signals in place of SDL's, and only wakes a watchdog
// thread (a semaphore post, which is async-signal-safe). The watchdog pushes
// SDL's quit event, so that the loop ends as on closing the window (the tape
// recorded to its last frame, a playing sound faded out, status 0); when the
// process still runs STOP_GRACE_SECONDS later, it ends the recording itself
// (tape_end_for_stop: the tape whole to its last line) and ends the process
// with status 0 (_exit: nothing else of the main thread's is touched).
// Call stop_signals_start once, on the main thread, after SDL_Init (until
// then SDL's handlers turn both signals into the quit event). Windows sends
// no such signals: there it does nothing.
#pragma once

#include "api/types.h"

constexpr f64 STOP_GRACE_SECONDS = 0.5;      // s, for the loop to end by itself
constexpr f64 STOP_LINE_WAIT_SECONDS = 0.25; // s, for a tape line being written

// Installs the handler and starts the watchdog; false (after a line on
// standard error) when the thread cannot start: the signals then stay SDL's.
bool stop_signals_start();
