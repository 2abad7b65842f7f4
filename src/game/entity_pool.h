// The entity pool: handing records out and taking them back, the per-kind
// lists, the position accessors and the per-frame row buckets.
#pragma once

#include "game/game_state.h"

// A zeroed record of `type` at the head of its kind's list; reuses the free
// list first (last in, first out). Ends the program when the pool is full.
entity_t* allocate_entity(game_state_t* state, u32 type);

// Unlinks the record from its kind's list and pushes it on the free list.
void release_entity(game_state_t* state, entity_t* entity);

// Prints "Out of objects" and exits with status 1.
[[noreturn]] void out_of_objects();

// The kinds a live record has: player, hook, heart, walker and camera (not
// ENTITY_NONE, not kind 2: see entity_type_t). Only these have positions, move in the
// frame's passes and are drawn.
bool is_used_kind(u32 type);

// `position` / `prev_position` for the used kinds; null for the others.
vec2_t* entity_position(entity_t* entity);
vec2_t* entity_prev_position(entity_t* entity);

// y / 4 truncated toward zero, clamped to 0..63.
i32 row_bucket_of(f32 y);

// The first of the three consecutive buckets of y's neighbourhood.
i32 row_neighbourhood_first(f32 y);

// Rebuilds all 64 chains from the pool's records 0..entity_count-1.
void build_row_buckets(game_state_t* state, row_buckets_t* buckets);
