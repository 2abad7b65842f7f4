// Collision: the one region test every tile question goes through, the
// movement sweep in fifths and the ground probe built on it, and the strict
// box overlap of entity contacts.
#pragma once

#include "game/game_state.h"

// True when no solid cell touches the region swept by the entity's box (its
// `size` only) between the positions `from` and `to`.
bool region_is_free(const game_state_t* state, const entity_t* entity, vec2_t from, vec2_t to);

// Moves `position` back to the farthest point from `prev_position` towards it
// that the tiles allow: x in fifths first, then y in fifths. Writes `position` only.
void sweep_move(const game_state_t* state, entity_t* entity);

// A solid tile within GROUND_PROBE_DEPTH below the entity's box.
bool is_on_ground(const game_state_t* state, const entity_t* entity);

// Two entities' boxes overlap, current positions, all four edge comparisons
// strict: boxes that only touch do not. Every entity contact and the
// drawing's visibility test use it.
bool boxes_overlap(const entity_t* a, const entity_t* b);
