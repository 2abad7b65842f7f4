// Collision: region_is_free, the single test of a box swept between two
// positions against the solid cells of the world; sweep_move, which pulls a
// move back to its last free fifth, horizontally first and then vertically;
// is_on_ground, the probe just under a box; and boxes_overlap between two
// entities. Called by the movement pass, the player and damage rules and the
// drawing on the main thread; reads the tile map, writes only the moved
// entity's position.
#include "game/collision.h"

#include <cmath>

#include "game/level.h"

constexpr f32 GROUND_PROBE_DEPTH = 0.04f; // tiles below the box

// A region bound held to 0..limit (world columns or rows); a NaN becomes 0.
static f32 clamp_to_world(f32 value, f32 limit)
{
    return fminf(fmaxf(value, 0.0f), limit);
}

bool region_is_free(const game_state_t* state, const entity_t* entity, vec2_t from, vec2_t to)
{
    f32 width = entity->size.x;
    f32 height = entity->size.y;
    f32 x_lo = fminf(from.x, to.x) - 0.5f * width;
    f32 x_hi = fmaxf(from.x, to.x) + 0.5f * width;
    f32 y_lo = fminf(from.y, to.y);
    f32 y_hi = fmaxf(from.y, to.y) + height;

    // Only cells inside the world can be solid, so the bounds are clipped to
    // it before they become integers: the same cells as clipping afterwards,
    // and no out-of-range conversion for a box that has left the world far
    // behind (a loose hook falling for hours).
    i32 c0 = (i32)floorf(clamp_to_world(x_lo, (f32)WORLD_COLUMNS));
    i32 c1 = (i32)ceilf(clamp_to_world(x_hi, (f32)WORLD_COLUMNS));
    i32 r0 = (i32)floorf(clamp_to_world(y_lo, (f32)WORLD_ROWS));
    i32 r1 = (i32)ceilf(clamp_to_world(y_hi, (f32)WORLD_ROWS));
    for (i32 r = r0; r < r1; ++r) {
        for (i32 c = c0; c < c1; ++c) {
            if (world_tile(state, r, c) != 0) {
                return false;
            }
        }
    }
    return true;
}

void sweep_move(const game_state_t* state, entity_t* entity)
{
    const f32 fifths = 5.0f;
    const i32 fifth_count = 5;
    vec2_t p = entity->prev_position;
    vec2_t q = entity->position;
    if (region_is_free(state, entity, p, q)) {
        return;
    }

    f32 dx = (q.x - p.x) / fifths;
    f32 x = p.x;
    for (i32 k = 0; k < fifth_count; ++k) {
        f32 candidate = x + dx;
        if (!region_is_free(state, entity, p, vec2_t{candidate, p.y})) {
            break;
        }
        x = candidate;
    }

    f32 dy = (q.y - p.y) / fifths;
    f32 y = p.y;
    for (i32 k = 0; k < fifth_count; ++k) {
        f32 candidate = y + dy;
        if (!region_is_free(state, entity, p, vec2_t{x, candidate})) {
            break;
        }
        y = candidate;
    }
    entity->position = vec2_t{x, y};
}

bool is_on_ground(const game_state_t* state, const entity_t* entity)
{
    vec2_t from = entity->position;
    vec2_t to = vec2_t{from.x, from.y - GROUND_PROBE_DEPTH};
    return !region_is_free(state, entity, from, to);
}

bool boxes_overlap(const entity_t* a, const entity_t* b)
{
    f32 a_half = a->size.x / 2.0f;
    f32 b_half = b->size.x / 2.0f;
    return a->position.x + a_half > b->position.x - b_half &&
           b->position.x + b_half > a->position.x - a_half &&
           a->position.y + a->size.y > b->position.y && b->position.y + b->size.y > a->position.y;
}
