// The tile map of sixteen stacked rooms and the level generator that fills it
// and places the hearts and walkers from two fixed pseudo-random sequences.
#pragma once

#include "game/game_state.h"

// One step of the generator: s = (s * 214013 + 2531011) mod 2^31; returns s >> 16.
u32 lcg_next(u32* seed);

// The tile of world row `row`, column `column`; 0 outside the world.
i32 world_tile(const game_state_t* state, i32 row, i32 column);

// Rewrites all 16 rooms and allocates the level's hearts and walkers
// (without removing the ones that exist).
void generate_level(game_state_t* state);
