// How many pool records the game's world takes, measured on the game itself
// (a reset and one more generated level on a scratch state), so that tools
// and tests that plan around the pool's size follow the level generator when
// it changes. The scratch state is allocated and freed inside each call.
#pragma once

#include "api/types.h"

struct world_records_t {
    u32 after_reset; // records in use after a world reset: player, hook, camera and a level
    u32 per_level;   // records one more generated level adds (F3)
};

world_records_t measure_world_records();
