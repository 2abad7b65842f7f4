// The entity pool: the fixed array of records inside game_state_t, handed out
// by allocate_entity (free list first, last in first out, then the never-used
// tail) and taken back by release_entity; the per-kind doubly linked lists; the
// position accessors; and the 64 row buckets the frame rebuilds once per frame.
// Called by the game's frame and rules on the main thread; owns no memory of
// its own, everything lives in the state.
#include "game/entity_pool.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

void out_of_objects()
{
    puts("Out of objects");
    fflush(stdout);
    exit(1);
}

entity_t* allocate_entity(game_state_t* state, u32 type)
{
    entity_t* entity = state->entity_lists[ENTITY_NONE];
    if (entity) {
        state->entity_lists[ENTITY_NONE] = entity->list_next;
        if (entity->list_next) {
            entity->list_next->list_prev = nullptr;
        }
    } else {
        if (state->entity_count >= MAX_ENTITIES) {
            out_of_objects();
        }
        entity = &state->entities[state->entity_count];
        state->entity_count += 1;
    }
    memset(entity, 0, sizeof(*entity));
    entity->type = type;
    // Kinds outside the table do not occur; keep them off every list rather
    // than write past the heads.
    if (type < ENTITY_TYPE_COUNT) {
        entity_t* head = state->entity_lists[type];
        entity->list_next = head;
        if (head) {
            head->list_prev = entity;
        }
        state->entity_lists[type] = entity;
    }
    return entity;
}

void release_entity(game_state_t* state, entity_t* entity)
{
    if (entity->list_prev) {
        entity->list_prev->list_next = entity->list_next;
    } else if (entity->type < ENTITY_TYPE_COUNT && state->entity_lists[entity->type] == entity) {
        state->entity_lists[entity->type] = entity->list_next;
    }
    if (entity->list_next) {
        entity->list_next->list_prev = entity->list_prev;
    }
    entity->list_prev = nullptr;
    entity->list_next = nullptr;
    entity->type = ENTITY_NONE;

    entity_t* free_head = state->entity_lists[ENTITY_NONE];
    entity->list_next = free_head;
    if (free_head) {
        free_head->list_prev = entity;
    }
    state->entity_lists[ENTITY_NONE] = entity;
}

bool is_used_kind(u32 type)
{
    return type == ENTITY_PLAYER || type == ENTITY_HOOK || type == ENTITY_HEART ||
           type == ENTITY_WALKER || type == ENTITY_CAMERA;
}

vec2_t* entity_position(entity_t* entity)
{
    return is_used_kind(entity->type) ? &entity->position : nullptr;
}

vec2_t* entity_prev_position(entity_t* entity)
{
    return is_used_kind(entity->type) ? &entity->prev_position : nullptr;
}

// y / 4 as the float product y * (1/256) * 64, truncated toward zero.
static f32 bucket_scaled(f32 y)
{
    const f32 world_height_inverse = 0.00390625f; // 1 / 256 rows
    const f32 bucket_count = 64.0f;               // buckets over the world
    return y * world_height_inverse * bucket_count;
}

i32 row_bucket_of(f32 y)
{
    f32 scaled = bucket_scaled(y);
    // Clamping before the conversion gives the same result as converting and
    // clamping, and keeps far-off values defined.
    if (!(scaled >= 0.0f)) {
        return 0;
    }
    if (scaled >= 63.0f) {
        return ROW_BUCKET_COUNT - 1;
    }
    return (i32)scaled;
}

i32 row_neighbourhood_first(f32 y)
{
    // The bucket of y with one on each side, moved inwards at the ends.
    f32 scaled = bucket_scaled(y);
    if (!(scaled >= 1.0f)) {
        return 0; // in the bottom bucket or below the world: buckets 0, 1, 2
    }
    if (scaled >= 62.0f) {
        return ROW_BUCKET_COUNT - 3; // in the top two buckets or above: buckets 61, 62, 63
    }
    return (i32)scaled - 1;
}

void build_row_buckets(game_state_t* state, row_buckets_t* buckets)
{
    for (i32 b = 0; b < ROW_BUCKET_COUNT; ++b) {
        buckets->heads[b] = nullptr;
    }
    u32 count = state->entity_count < MAX_ENTITIES ? state->entity_count : MAX_ENTITIES;
    for (u32 i = 0; i < count; ++i) {
        entity_t* entity = &state->entities[i];
        vec2_t* position = entity_position(entity);
        if (!position) {
            continue;
        }
        i32 b = row_bucket_of(position->y);
        entity->bucket_next = buckets->heads[b];
        buckets->heads[b] = entity;
    }
}
