// See world_records.h.
#include "harness/world_records.h"

#include "game/game_frame.h"
#include "game/game_state.h"
#include "game/level.h"

#include <cstdio>
#include <cstdlib>

// Counts records by running the real reset and level generator on a zeroed scratch state and
// subtracting entity_count between the two steps; a failed allocation ends the process with status
// 1.
world_records_t measure_world_records()
{
    game_state_t* state = (game_state_t*)calloc(1, sizeof(game_state_t));
    if (state == nullptr) {
        fputs("cannot allocate a scratch game state\n", stderr);
        exit(1);
    }
    world_records_t records = {};
    reset_world(state);
    records.after_reset = state->entity_count;
    generate_level(state);
    records.per_level = state->entity_count - records.after_reset;
    free(state);
    return records;
}
