// The game's one entry, game_update_and_render: the first call, the world
// reset, the clear, the debug keys, the mode machine with its fixed steps of
// STEP_SECONDS and the drawing. Called once per displayed frame by the
// platform (or the headless driver, or a test) on the main thread. All state
// lives in the game_state_t at the start of the memory block the caller owns;
// the frame allocates nothing, its row buckets and commands are locals.
#include "api/game.h"

#include <cstring>

#include "game/camera.h"
#include "game/collision.h"
#include "game/damage.h"
#include "game/draw.h"
#include "game/entity_pool.h"
#include "game/game_frame.h"
#include "game/level.h"
#include "game/player.h"

static const char* const IMAGE_PATHS[GAME_TEXTURE_COUNT] = {
    "data/planet.png",          "data/tile_01.png", "data/heart.png",
    "data/heart_container.png", "data/walker.png",
};

void reset_world(game_state_t* state)
{
    const vec2_t player_start = {8.0f, 1.01f}; // world units
    const vec2_t player_size = {0.8f, 0.9f};   // world units
    const vec2_t hook_size = {0.4f, 0.4f};     // world units
    const u16 player_max_health = 10;          // heart slots
    const u16 player_start_health = 3;         // hearts

    // Empties the whole pool. Records at and past entity_count are all zero
    // already: the block starts zero-filled, the pool hands records out in
    // index order (each zeroed as it goes), and every reset zeroes those
    // handed out. So zeroing the handed-out ones leaves the same pool as
    // zeroing all MAX_ENTITIES records, without writing (and making resident)
    // 3 MiB on every reset.
    const u32 handed_out = state->entity_count < MAX_ENTITIES ? state->entity_count : MAX_ENTITIES;
    memset(state->entities, 0, handed_out * sizeof(entity_t));
    for (u32 kind = 0; kind < ENTITY_TYPE_COUNT; ++kind) {
        state->entity_lists[kind] = nullptr;
    }

    entity_t* player = &state->entities[0];
    entity_t* hook = &state->entities[1];
    player->type = ENTITY_PLAYER;
    player->position = player_start;
    player->prev_position = player->position;
    player->velocity = vec2_t{0.0f, 0.0f};
    player->size = player_size;
    player->player.max_health = player_max_health;
    player->player.health = player_start_health;
    player->player.facing = 1.0f;
    player->player.hanging = 0;
    player->player.hook = hook;
    state->entity_lists[ENTITY_PLAYER] = player;
    state->entity_count = 2;

    hook->type = ENTITY_HOOK;
    hook->hook.held = 1;
    hook->size = hook_size;
    hook->prev_position = player->prev_position;
    hook->position = player->position;
    hook->velocity = player->velocity;
    state->entity_lists[ENTITY_HOOK] = hook;

    entity_t* camera = allocate_entity(state, ENTITY_CAMERA);
    camera->camera.target = player;
    camera->size = CAMERA_SIZE;
    camera->position = camera_position_for(player->position, camera->size);
    camera->velocity = vec2_t{0.0f, 0.0f};
    camera->prev_position = camera->position;
    state->camera = camera;

    generate_level(state);
}

void load_assets(game_state_t* state, platform_api_t* services)
{
    for (i32 slot = 0; slot < GAME_TEXTURE_COUNT; ++slot) {
        state->images[slot] = services->load_image(IMAGE_PATHS[slot]);
    }
    for (i32 slot = 0; slot < GAME_TEXTURE_COUNT; ++slot) {
        render_command_t command;
        memset(&command, 0, sizeof(command));
        command.type = RENDER_UPLOAD_TEXTURE;
        command.upload.image = &state->images[slot];
        command.upload.slot = slot;
        services->submit_commands(&command, 1);
    }
    state->sound_pickup_heart = services->load_sound("data/pickup_heart.wav");
    state->sound_jump = services->load_sound("data/jump.wav");
}

void run_step(game_state_t* state, game_input_t* input, platform_api_t* services,
              const row_buckets_t* buckets)
{
    // Previous-position copy.
    for (u32 i = 0; i < state->entity_count; ++i) {
        entity_t* entity = &state->entities[i];
        if (is_used_kind(entity->type)) {
            entity->prev_position = entity->position;
        }
    }

    // Behaviour pass.
    for (u32 i = 0; i < state->entity_count; ++i) {
        entity_t* entity = &state->entities[i];
        switch (entity->type) {
        case ENTITY_PLAYER:
            update_player(state, input, services);
            break;
        case ENTITY_HOOK:
            update_hook(state, input);
            break;
        case ENTITY_WALKER:
            update_walker(state, entity);
            break;
        default:
            break;
        }
    }

    // Movement pass: advance by the velocity, let the tiles pull the move
    // back, and keep the velocity that was actually achieved.
    for (u32 i = 0; i < state->entity_count; ++i) {
        entity_t* entity = &state->entities[i];
        if (!is_used_kind(entity->type)) {
            continue;
        }
        entity->position.y = STEP_SECONDS * entity->velocity.y + entity->position.y;
        entity->position.x = STEP_SECONDS * entity->velocity.x + entity->position.x;
        // A move that ends where it starts, bit for bit, is where the sweep
        // would leave it: every test the sweep could make covers the same
        // cells, and either way the result is that one position. Resting
        // hearts and walkers, most of a full pool, cost no tile tests then.
        if (memcmp(&entity->position, &entity->prev_position, sizeof(vec2_t)) != 0) {
            sweep_move(state, entity);
        }
        if (entity->type == ENTITY_PLAYER) {
            check_fall_damage(state);
        }
        entity->velocity.x = (entity->position.x - entity->prev_position.x) / STEP_SECONDS;
        entity->velocity.y = (entity->position.y - entity->prev_position.y) / STEP_SECONDS;
    }

    // Contact pass.
    for (u32 i = 0; i < state->entity_count; ++i) {
        entity_t* entity = &state->entities[i];
        switch (entity->type) {
        case ENTITY_PLAYER:
            grab_ledge(state, input);
            carry_hook(state);
            player_contacts(state, services, buckets);
            break;
        case ENTITY_HOOK:
            hook_hits_walkers(state, buckets);
            break;
        case ENTITY_CAMERA:
            camera_follow(state, entity);
            break;
        default:
            break;
        }
    }

    // A press is seen by the first step of a frame only.
    for (i32 button = 0; button < BUTTON_COUNT; ++button) {
        input->buttons[button].half_transition_count = 0;
    }
}

f32 accumulate_frame_time(f32 accumulator, f64 dt_seconds)
{
    return (f32)((f64)accumulator + dt_seconds);
}

f32 take_step_time(f32 accumulator)
{
    return (f32)((f64)accumulator - (f64)STEP_SECONDS);
}

u32 steps_in_frame(f32 accumulator, f64 dt_seconds)
{
    u32 steps = 0;
    accumulator = accumulate_frame_time(accumulator, dt_seconds);
    while (accumulator > 0.0f) {
        accumulator = take_step_time(accumulator);
        steps += 1;
    }
    return steps;
}

static void run_step_loop(game_state_t* state, f64 dt_seconds, game_input_t* input,
                          platform_api_t* services, const row_buckets_t* buckets)
{
    const f64 step = (f64)STEP_SECONDS;
    state->step_accumulator = accumulate_frame_time(state->step_accumulator, dt_seconds);
    while (state->step_accumulator > 0.0f) {
        state->step_accumulator = take_step_time(state->step_accumulator);
        state->total_time = (f32)((f64)state->total_time + step);
        run_step(state, input, services, buckets);
    }
    state->interpolation = (f32)(((f64)state->step_accumulator + step) / step);
}

static void submit_clear(platform_api_t* services)
{
    render_command_t command;
    memset(&command, 0, sizeof(command));
    command.type = RENDER_CLEAR;
    command.clear.color = color_t{0.0f, 0.0f, 0.0f, 0.0f};
    services->submit_commands(&command, 1);
}

bool game_update_and_render(void* memory, u64 memory_size, f64 dt_seconds, game_input_t* input,
                            platform_api_t* services)
{
    game_state_t* state = (game_state_t*)memory;

    if (!state->is_initialized) {
        state->is_initialized = 1;
        state->reset_requested = 1;
        state->arena.used = 0;
        state->arena.size = memory_size;
        state->arena.base = (u8*)memory;
        if (memory_size - state->arena.used > sizeof(game_state_t)) {
            state->arena.used = sizeof(game_state_t);
        }
        load_assets(state, services);
    }

    if (state->reset_requested) {
        reset_world(state);
        state->reset_requested = 0;
    }

    submit_clear(services);

    if (button_pressed(input->buttons[BUTTON_F5])) {
        load_assets(state, services);
    }
    if (button_pressed(input->buttons[BUTTON_F3])) {
        generate_level(state);
    }
    if (button_pressed(input->buttons[BUTTON_F4])) {
        state->reset_requested = 1;
    }
    if (button_pressed(input->buttons[BUTTON_ESCAPE])) {
        return false;
    }

    row_buckets_t buckets;
    build_row_buckets(state, &buckets);

    switch (state->mode) {
    case MODE_PLAYING:
        run_step_loop(state, dt_seconds, input, services, &buckets);
        break;
    case MODE_DEAD:
        state->death_countdown = (f32)((f64)state->death_countdown - dt_seconds);
        if (!(state->death_countdown > 0.0f)) {
            state->reset_requested = 1;
            state->mode = MODE_PLAYING;
        }
        break;
    case MODE_TITLE:
        if (button_held(input->buttons[BUTTON_Z])) {
            state->mode = MODE_PLAYING;
        }
        break;
    default:
        break;
    }

    draw_world(state, services, &buckets);
    draw_hud_and_screens(state, services);
    return true;
}
