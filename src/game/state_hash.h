// A canonical 64-bit FNV-1a hash of the game's state and of what a frame
// submits, identical on the x86-64 and the i386 builds: floats enter as their
// bit patterns, integers as little-endian bytes of their declared width,
// pointers into the pool as record indices (-1 for none or a foreign
// address), images as the slot of the state's image record they are, sounds
// as which of the state's two sound records they are. Used by tethrix-replay
// and reusable by any tool or test that compares runs. Pure functions; no
// memory is kept.
#pragma once

#include <cstddef>

#include "api/platform_api.h"
#include "api/render_commands.h"
#include "api/types.h"
#include "game/game_state.h"

constexpr u64 FNV_OFFSET_BASIS = 0xcbf29ce484222325ull;
constexpr u64 FNV_PRIME = 0x100000001b3ull;

enum sound_record_t : i32 {
    SOUND_RECORD_OTHER = -1,
    SOUND_RECORD_PICKUP_HEART = 0,
    SOUND_RECORD_JUMP = 1,
};

// Which of the state's sound records `sound` is.
i32 sound_record_of(const game_state_t* state, const loaded_sound_t* sound);
// "pickup_heart", "jump" or "other", by sound_record_of.
const char* sound_record_name(i32 record);

// The pool index of `entity`, or -1 when it is null or not in the pool.
i32 pool_index_of(const game_state_t* state, const entity_t* entity);

// Each folds one item into the running hash `hash` and returns the new value.
u64 hash_render_command(u64 hash, const game_state_t* state, const render_command_t* command);
u64 hash_play_request(u64 hash, const game_state_t* state, const loaded_sound_t* sound);
u64 hash_game_state(u64 hash, const game_state_t* state);

// The line tethrix-replay prints after a frame, with its line end:
//   frame N mode M entities E health H x X y Y steps S commands C hash HASH
// HASH being hash_game_state over `frame_hash`, the hash of the frame's
// commands and play requests. Written into `out` (FRAME_LINE_SIZE bytes).
constexpr size_t FRAME_LINE_SIZE = 256; // bytes, more than the longest line
void format_frame_line(char* out, size_t out_size, u32 frame_number, u32 steps, u32 command_count,
                       u64 frame_hash, const game_state_t* state);
