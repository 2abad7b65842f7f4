// The game frame that the benchmarks time: one game_update_and_render of a
// 1/60 s frame in play, headless, on a pattern of four seconds of keys that
// repeats (run right and jump twice, throw the hook up and pull towards it,
// reel it in, then run left, jump, throw sideways and reel in), with the
// counting services and the real asset loaders (data/ when run from the
// repository root, else the loaders' substitutes). BM_GameFrame and
// tethrix-frame-time (which the browser build runs under Node) share it, so
// that the native and the WebAssembly figures time the same work. Main
// thread only; the caller owns the workload record, the block is released
// by workload_finish.
#pragma once

#include "api/input.h"
#include "api/platform_api.h"
#include "api/types.h"

struct frame_workload_t {
    void* memory; // the 32 MiB game block, zero-filled
    platform_api_t services;
    game_input_t input;
    u32 held;  // the pattern's buttons held in the last frame, one bit each
    i32 frame; // the pattern's next frame
};

// Allocates the block, plays the title frame, starts play with z and plays
// a second of the pattern. False (with the block released) when the block
// cannot be had or play does not start.
bool workload_start(frame_workload_t* workload);

// Presses F3, one frame a press, until the pool holds `wanted_records` or
// would overflow with another level; false when the game left play.
bool workload_fill_pool(frame_workload_t* workload, u32 wanted_records);

// Runs the pattern's next frame; returns whether the game is still in play.
bool workload_frame(frame_workload_t* workload);

// Gives the block and the game's assets back.
void workload_finish(frame_workload_t* workload);
