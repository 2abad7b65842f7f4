// The tile map and the level generator: sixteen stacked rooms filled from two
// fixed linear congruential sequences (tiles from seed 0, hearts from seed 1),
// with the hearts and walkers allocated in scan order. Called by the world
// reset and the F3 key of the game's frame, on the main thread; writes only
// the state.
#include "game/level.h"

#include "game/entity_pool.h"

u32 lcg_next(u32* seed)
{
    const u32 multiplier = 214013u;
    const u32 increment = 2531011u;
    const u32 low_31_bits = 0x7fffffffu;
    *seed = (*seed * multiplier + increment) & low_31_bits;
    return *seed >> 16;
}

i32 world_tile(const game_state_t* state, i32 row, i32 column)
{
    if (row < 0 || row >= WORLD_ROWS || column < 0 || column >= WORLD_COLUMNS) {
        return 0;
    }
    return state->rooms[row / ROOM_SIZE].tiles[row % ROOM_SIZE][column];
}

static void set_world_tile(game_state_t* state, i32 row, i32 column, i16 value)
{
    state->rooms[row / ROOM_SIZE].tiles[row % ROOM_SIZE][column] = value;
}

static void place_heart(game_state_t* state, i32 row, i32 column)
{
    entity_t* heart = allocate_entity(state, ENTITY_HEART);
    heart->position = vec2_t{(f32)column + 0.5f, (f32)row};
    heart->prev_position = heart->position;
    heart->velocity = vec2_t{0.0f, 0.0f};
    heart->size = vec2_t{0.4f, 0.4f};
}

static void place_walker(game_state_t* state, i32 row, i32 column)
{
    const i32 walker_health = 3; // hook hits
    entity_t* walker = allocate_entity(state, ENTITY_WALKER);
    walker->position = vec2_t{(f32)column, (f32)(row - 1)};
    walker->prev_position = walker->position;
    walker->velocity = vec2_t{0.0f, 0.0f};
    walker->size = vec2_t{1.2f, 1.2f};
    walker->walker.hurt_timer = 0;
    walker->walker.health = walker_health;
}

void generate_level(game_state_t* state)
{
    const i32 max_empty_run = 16; // a longer run of empty interior tiles is cut
    const u32 solid_one_in = 10;  // tiles: v % 10 == 1 is solid
    const u32 heart_one_in = 30;  // hearts: w % 30 == 1 places one
    const i32 lowest_walker_row = 3;

    u32 tile_seed = 0;
    u32 spawn_seed = 1;
    for (i32 i = 0; i < ROOM_COUNT; ++i) {
        room_t* room = &state->rooms[i];
        room->kind = 0;
        room->index = i;
        i32 empty_run = 0;
        for (i32 r = 0; r < ROOM_SIZE; ++r) {
            i32 j = ROOM_SIZE * i + r;
            for (i32 m = 0; m < ROOM_SIZE; ++m) {
                if (m == 0 || m == ROOM_SIZE - 1 || j == 0) {
                    room->tiles[r][m] = 1;
                    continue;
                }
                u32 v = lcg_next(&tile_seed);
                if (v % solid_one_in == 1 || empty_run > max_empty_run) {
                    room->tiles[r][m] = 1;
                    empty_run = 0;
                    continue;
                }
                room->tiles[r][m] = 0;
                empty_run += 1;

                if (world_tile(state, j - 1, m) == 1) {
                    u32 w = lcg_next(&spawn_seed);
                    if (w % heart_one_in == 1) {
                        place_heart(state, j, m);
                    }
                }
                if (world_tile(state, j, m - 1) == 0 && world_tile(state, j - 1, m - 1) == 0 &&
                    world_tile(state, j - 1, m) == 0 && j >= lowest_walker_row &&
                    world_tile(state, j - 2, m - 1) == 1 && world_tile(state, j - 2, m) == 1) {
                    place_walker(state, j, m);
                }
            }
        }
    }
    // The player starts on world row 1: keep its interior clear.
    for (i32 m = 1; m < WORLD_COLUMNS - 1; ++m) {
        set_world_tile(state, 1, m, 0);
    }
}
