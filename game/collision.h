// Tile collision: the one region test every collision question goes through,
// and the movement sweep in fifths built on it.
#pragma once

#include "game/game_state.h"

// True when no solid cell touches the region swept by the entity's box (its
// `size` only) between the positions `from` and `to`.
bool region_is_free(const game_state_t* state, const entity_t* entity, vec2_t from, vec2_t to);

// Moves `position` back to the farthest point from `prev_position` towards it
// that the tiles allow: x in fifths first, then y in fifths. Writes `position` only.
void sweep_move(const game_state_t* state, entity_t* entity);
