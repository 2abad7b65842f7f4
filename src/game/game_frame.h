// The pieces of the game's frame that the tests and the headless driver use
// on their own: the world reset, the asset loading, one fixed step, and the
// step clock's arithmetic. game_update_and_render (game.h) is built from them.
// Main thread only; everything works on the game_state_t it is given.
#pragma once

#include "api/input.h"
#include "api/platform_api.h"
#include "game/game_state.h"

// Empties the pool and its lists, places the player (record 0), its hook
// (record 1) and the camera (record 2), then generates the level. Leaves the
// mode, the clocks and the assets alone.
void reset_world(game_state_t* state);

// Loads the five images and two sounds through the services and uploads the
// images to texture slots 0..4.
void load_assets(game_state_t* state, platform_api_t* services);

// One fixed step: previous positions, behaviour, movement, contacts, then the
// input's transition counts are cleared.
void run_step(game_state_t* state, game_input_t* input, platform_api_t* services,
              const row_buckets_t* buckets);

// The accumulator after a frame's time is added: float32(double(a) + dt).
f32 accumulate_frame_time(f32 accumulator, f64 dt_seconds);
// The accumulator after one step is taken from it: float32(double(a) - step).
f32 take_step_time(f32 accumulator);
// How many steps a playing frame of dt_seconds runs from this accumulator.
u32 steps_in_frame(f32 accumulator, f64 dt_seconds);
