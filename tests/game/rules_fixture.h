// A prepared world for the rule tests: a zero-filled game memory block whose
// state is reset the way the game resets it, then emptied of the generated
// level (hearts and walkers released, every tile cleared but the floor row),
// in play mode, with a keyboard the test sets by hand and the recording
// services table. step() runs whole fixed steps exactly as the frame does
// (row buckets built once, then run_step). Single-threaded tests only.
#pragma once

#include "api/game.h"
#include "game/collision.h"
#include "game/damage.h"
#include "game/entity_pool.h"
#include "game/game_frame.h"
#include "game/level.h"
#include "game/player.h"
#include "harness/service_tables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>

struct RulesFixture : ::testing::Test {
    void* memory = nullptr;
    game_state_t* state = nullptr;
    platform_api_t services{};
    game_input_t input{};

    void SetUp() override
    {
        memory = calloc(1, GAME_MEMORY_SIZE);
        ASSERT_NE(memory, nullptr);
        state = static_cast<game_state_t*>(memory);
        services = recording_services();
        fresh_world();
    }

    void TearDown() override
    {
        free(memory);
    }

    // An empty shaft with a solid floor row, the player standing at its start,
    // the hook in hand, a clean keyboard and an empty recording.
    void fresh_world()
    {
        memset(memory, 0, GAME_MEMORY_SIZE);
        reset_world(state);
        // The frame's first call has happened: game_update_and_render keeps this world.
        state->is_initialized = 1;
        state->arena = memory_arena_t{sizeof(game_state_t), GAME_MEMORY_SIZE, (u8*)memory};
        state->mode = MODE_PLAYING;
        for (u32 kind : {(u32)ENTITY_HEART, (u32)ENTITY_WALKER}) {
            while (state->entity_lists[kind]) {
                release_entity(state, state->entity_lists[kind]);
            }
        }
        memset(state->rooms, 0, sizeof(state->rooms));
        for (i32 column = 0; column < WORLD_COLUMNS; ++column) {
            set_tile(0, column, 1);
        }
        input = game_input_t{};
        recording_reset();
    }

    entity_t* player()
    {
        return &state->entities[0];
    }
    entity_t* hook()
    {
        return &state->entities[1];
    }

    void set_tile(i32 row, i32 column, i16 value)
    {
        state->rooms[row / ROOM_SIZE].tiles[row % ROOM_SIZE][column] = value;
    }

    // Puts the record at (x, y) at the start and the end of the last step.
    static void place(entity_t* entity, f32 x, f32 y)
    {
        entity->position = vec2_t{x, y};
        entity->prev_position = entity->position;
    }

    // The hook out of the hand, lying or flying at (x, y) with velocity (vx, vy).
    void loose_hook(f32 x, f32 y, f32 vx = 0.0f, f32 vy = 0.0f)
    {
        hook()->hook.held = 0;
        place(hook(), x, y);
        hook()->velocity = vec2_t{vx, vy};
    }

    entity_t* spawn_heart(f32 x, f32 y)
    {
        entity_t* heart = allocate_entity(state, ENTITY_HEART);
        place(heart, x, y);
        heart->size = vec2_t{0.4f, 0.4f};
        return heart;
    }

    entity_t* spawn_walker(f32 x, f32 y)
    {
        entity_t* walker = allocate_entity(state, ENTITY_WALKER);
        place(walker, x, y);
        walker->size = vec2_t{1.2f, 1.2f};
        walker->walker.health = 3;
        return walker;
    }

    // Held since an earlier step: down, no transition pending.
    void hold(i32 button)
    {
        input.buttons[button].ended_down = 1;
        input.buttons[button].half_transition_count = 0;
    }

    // Pressed since the last step (and still down).
    void press(i32 button)
    {
        input.buttons[button].ended_down = 1;
        input.buttons[button].half_transition_count = 1;
    }

    void release(i32 button)
    {
        input.buttons[button].ended_down = 0;
        input.buttons[button].half_transition_count = 1;
    }

    // One frame of `count` fixed steps, as the game's frame runs them.
    void step(i32 count = 1)
    {
        row_buckets_t buckets;
        build_row_buckets(state, &buckets);
        for (i32 i = 0; i < count; ++i) {
            run_step(state, &input, &services, &buckets);
        }
    }

    // One step of falling past a ledge block at row 10, column 10, the
    // player's right edge 0.01 from the block's side: it hangs afterwards
    // unless the step's input prevents it.
    void hang_from_ledge()
    {
        set_tile(10, 10, 1);
        place(player(), 9.59f, 10.12f);
        player()->velocity = vec2_t{0.0f, -5.0f};
        step();
    }

    i32 sounds_played(const loaded_sound_t* sound) const
    {
        i32 count = 0;
        for (const loaded_sound_t* played : recording.sounds_played) {
            count += played == sound ? 1 : 0;
        }
        return count;
    }
};
