// Everything the game knows, in one record at the start of the game memory
// block: the entity pool with its free list and per-kind lists, the rooms, the
// camera, the mode, the loaded assets and the step clock. Plain data; zero is
// the state before the first frame. Only the game's frame function (game/)
// touches it, on the main thread.
#pragma once

#include "api/platform_api.h"
#include "api/render_commands.h"
#include "api/types.h"

// The fixed simulation step: the float32 nearest 1/60 s (0.016666668).
constexpr f32 STEP_SECONDS = 1.0f / 60.0f;

constexpr u32 MAX_ENTITIES = 32768;
constexpr i32 ROOM_COUNT = 16;
constexpr i32 ROOM_SIZE = 16;   // tiles per room side
constexpr i32 WORLD_ROWS = 256; // ROOM_COUNT * ROOM_SIZE
constexpr i32 WORLD_COLUMNS = 16;
constexpr i32 ROW_BUCKET_COUNT = 64; // 4 tile rows each

enum entity_type_t : u32 {
    ENTITY_NONE = 0, // free (on the free list) or never used
    ENTITY_PLAYER = 1,
    // 2 is a kind no record takes. The kinds keep their numbers, which the
    // state hash and every replay output carry, so the gap stays: its list
    // head stays empty, and the invariant checker fails a list 2 that is not.
    ENTITY_HOOK = 3,
    ENTITY_HEART = 4,
    ENTITY_WALKER = 5,
    ENTITY_CAMERA = 6,
    ENTITY_TYPE_COUNT = 7
};

enum game_mode_t : i32 {
    MODE_TITLE = 0,
    MODE_PLAYING = 1,
    MODE_DEAD = 2,
};

// The renderer's texture slots the game fills; also the index into `images`.
enum texture_slot_t : i32 {
    TEXTURE_PLANET = 0,
    TEXTURE_TILE = 1,
    TEXTURE_HEART = 2,
    TEXTURE_HEART_CONTAINER = 3,
    TEXTURE_WALKER = 4,
    GAME_TEXTURE_COUNT = 5
};

struct entity_t;

struct player_fields_t {
    u16 max_health;  // heart slots, 10
    u16 health;      // hearts left; 0 means dead
    f32 facing;      // +1 right, -1 left
    i32 air_steps;   // steps since last on the ground or hanging
    u8 jump_sustain; // 1 while a jump is being held up
    u8 hanging;      // 1 while hanging from a ledge
    i32 hurt_timer;  // steps of invulnerability left
    entity_t* hook;  // the player's hook (record 1)
    i32 fall_steps;  // airborne steps spent moving down
};

struct hook_fields_t {
    u8 held; // 1 while in the player's hand
};

struct walker_fields_t {
    i32 hurt_timer; // steps before the hook can hit it again
    i32 health;     // hook hits left
};

struct camera_fields_t {
    entity_t* target; // the entity it follows
};

struct entity_t {
    u32 type; // entity_type_t
    vec2_t prev_position;
    vec2_t position; // x: centre of the box, y: its bottom edge (world units)
    vec2_t velocity; // world units per second
    vec2_t size;     // width, height
    // The fields of the record's kind; a record only uses its own kind's.
    union {
        player_fields_t player;
        hook_fields_t hook;
        walker_fields_t walker;
        camera_fields_t camera;
    };
    entity_t* list_next;   // next in its kind's list, or in the free list
    entity_t* list_prev;   // previous in that list; null for the head
    entity_t* bucket_next; // next in the same row bucket this frame
};

struct room_t {
    // Always 0: there is one kind of room. Kept in the record, and hashed
    // with it, for a second kind without a change of the layout; nothing
    // reads it.
    i32 kind;
    i32 index;                       // 0..15, 0 at the bottom
    i16 tiles[ROOM_SIZE][ROOM_SIZE]; // [row][column]; row 0 at the bottom; 0 empty, 1 solid
};

// The bookkeeping of the memory block, written once on the first frame:
// `used` is the bytes the state takes (0 when the block is too small for it),
// `size` the block's and `base` its start. Nothing reads it afterwards: the
// game keeps everything in game_state_t and takes nothing from the rest of
// the block. It records the block's layout (the state at its start) and is
// hashed with the state, so a run that gave the game another block shows.
struct memory_arena_t {
    u64 used; // bytes
    u64 size; // bytes
    u8* base;
};

struct game_state_t {
    u8 is_initialized;
    u8 reset_requested;
    f32 view_center_x;
    f32 view_center_y;
    f32 view_scale_x;
    f32 view_scale_y;
    loaded_image_t images[GAME_TEXTURE_COUNT];
    loaded_sound_t sound_pickup_heart;
    loaded_sound_t sound_jump;
    memory_arena_t arena;
    f32 total_time;       // seconds simulated, + STEP_SECONDS per step
    f32 step_accumulator; // frame time not yet simulated
    f32 interpolation;    // drawing's blend factor, in (0, 1] once play starts
    room_t rooms[ROOM_COUNT];
    entity_t* camera;
    i32 mode; // game_mode_t
    f32 death_countdown;
    u32 entity_count; // records handed out since the last reset
    entity_t entities[MAX_ENTITIES];
    entity_t* entity_lists[ENTITY_TYPE_COUNT]; // heads by kind; [0] is the free list
};

// The frame's row buckets: 64 chains through entity_t::bucket_next, built once
// per frame (build_row_buckets) and read by the contact pass and the drawing.
struct row_buckets_t {
    entity_t* heads[ROW_BUCKET_COUNT];
};
