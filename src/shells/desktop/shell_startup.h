// Start-up of the tethrix program: SDL, the window and its OpenGL context,
// the render block and the renderer, the audio device, the game memory and
// the services table, in that order; and the seams of the frame loop filled
// with the real SDL calls, the clock, the renderer and the game. Called once
// by main on the main thread; the blocks it allocates are never released.
// On the way out, main lets the audio device fade a sound still playing.
#pragma once

#include "shells/desktop/shell_loop.h"

// The loop's seams bound to SDL, clock_gettime, renderer_init and
// game_update_and_render.
shell_seams_t shell_real_seams();

// Brings the program up into `shell` and starts its clock. When SDL, the
// window, the context or a block cannot be had, prints one line on stderr
// saying what failed and returns false (the program then exits with 1).
bool shell_startup(shell_t* shell, const shell_seams_t* seams);

// Main thread, just before the process ends (no game call may follow). If a
// sound still plays on the open audio device, has the mixer fade it out in
// the next device buffer and waits for that buffer, so that the stream ends
// in silence instead of mid-wave; the wait is bounded at under 50 ms, and
// there is none when nothing plays or there is no device. The Windows build
// then closes the device; the Linux builds leave it to the process's end.
void shell_fade_out_audio();
