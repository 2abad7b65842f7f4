// The world's invariants, checked from outside the game: the entity pool's
// lists and bounds and the finiteness of every used record's motion. Used by
// the game fuzz target and the long-run harness after every frame they run.
// Pure reads of the state; main thread (whoever owns the state); keeps
// nothing.
#pragma once

#include "game/game_state.h"

// Records checked per call for being all zero past entity_count, besides the
// ones just past it: the whole tail is covered every TAIL_SLICES calls.
constexpr u32 TAIL_SLICE_RECORDS = 1024; // records
constexpr u32 TAIL_SLICES = MAX_ENTITIES / TAIL_SLICE_RECORDS;

// Checks, on a state past its first frame:
// - entity_count within 3..MAX_ENTITIES; the player is record 0, its hook
//   record 1, and the state's camera pointer is a camera record of the pool;
// - each of the seven lists is doubly linked (a head has no list_prev, every
//   next's list_prev points back), holds only pool records below
//   entity_count of its own kind (the free list only ENTITY_NONE), and has no
//   cycle; list 2 is empty;
// - every record below entity_count is on exactly one list, the one of its
//   kind; kinds are 0..6 but never 2;
// - no NaN or infinity in the position or velocity of a used record;
// - records from entity_count on are all zero: the 64 just past it on every
//   call, and slice `tail_slice` % TAIL_SLICES of the pool as well
//   (tail_slice = ~0u checks the whole tail at once).
// Returns null when all hold, otherwise a line saying what is wrong (in a
// static buffer, valid until the next call).
const char* check_game_invariants(const game_state_t* state, u32 tail_slice);
