// The game's one entry, called by the platform (and by the headless driver and
// the tests) once per displayed frame on the main thread. All game state lives
// at the start of `memory`, which must be zero-filled before the first call and
// larger than game_state_t (the platform passes 32 MiB).
#pragma once

#include "api/input.h"
#include "api/platform_api.h"
#include "api/types.h"

constexpr u64 GAME_MEMORY_SIZE = 32ull * 1024 * 1024; // bytes, what the platform allocates

// The clock a shell starts with: the previous call's time is taken as this
// much before start-up, so the first call's dt_seconds is a little over one
// fixed step and the first frame already runs a step.
constexpr f64 FIRST_FRAME_SECONDS = 0.016666666666666666; // seconds, 1/60

// Runs one frame: first-call set-up, world reset, debug keys, the mode machine
// with its fixed 1/60 s steps, and all drawing through services->submit_commands.
// Returns false when Escape was pressed this frame (the program should end).
bool game_update_and_render(void* memory, u64 memory_size, f64 dt_seconds, game_input_t* input,
                            platform_api_t* services);
