// The world drawing. draw_world runs once per frame, in every mode, before
// the HUD: it derives the view transform from the camera's blended position
// (kept in the state's view_* fields), then submits the visible rooms' tiles
// with each room's number, and the visible entities (those whose box strictly
// overlaps the camera's) with the rope from the player to a thrown hook.
// Main thread only. Every command is a zeroed local submitted on its own with
// a count of 1; nothing is kept or allocated.
#include "game/draw.h"

#include "game/collision.h"
#include "game/entity_pool.h"
#include "render/segment_font.h"

#include <string.h>

// ---- helpers ----------------------------------------------------------------

static void submit_one(platform_api_t* services, const render_command_t* command)
{
    services->submit_commands(command, 1);
}

void submit_sprite_rect(platform_api_t* services, f32 x0, f32 y0, f32 x1, f32 y1, i32 slot,
                        f32 time)
{
    render_command_t command;
    memset(&command, 0, sizeof(command));
    command.type = RENDER_SPRITE;
    command.sprite.corners[0] = vec2_t{x0, y0};
    command.sprite.corners[1] = vec2_t{x1, y0};
    command.sprite.corners[2] = vec2_t{x1, y1};
    command.sprite.corners[3] = vec2_t{x0, y1};
    command.sprite.slot = slot;
    command.sprite.time = time;
    submit_one(services, &command);
}

// The blended position: (position - prev_position) * a + prev_position, in
// this order, per axis. The view's middle and every picture use it.
static vec2_t interpolated(const entity_t* entity, f32 a)
{
    vec2_t result;
    result.x = (entity->position.x - entity->prev_position.x) * a + entity->prev_position.x;
    result.y = (entity->position.y - entity->prev_position.y) * a + entity->prev_position.y;
    return result;
}

// The room holding world height y * (1/16), truncated toward zero and
// clamped to the rooms that exist.
static i32 room_of(f32 scaled)
{
    if (!(scaled >= 0.0f)) {
        return 0;
    }
    if (scaled >= (f32)(ROOM_COUNT - 1)) {
        return ROOM_COUNT - 1;
    }
    return (i32)scaled;
}

// ---- the view transform -----------------------------------------------------

static void set_view(game_state_t* state, const entity_t* c)
{
    const vec2_t blended = interpolated(c, state->interpolation);
    state->view_center_x = blended.x;
    state->view_center_y = blended.y + c->size.y * 0.5f;
    state->view_scale_x = 2.0f / c->size.x;
    state->view_scale_y = 1.125f / c->size.y;
}

// ---- tiles and room numbers -------------------------------------------------

static void draw_rooms(game_state_t* state, platform_api_t* services, const entity_t* c)
{
    const f32 room_scale = 0.0625f;     // rooms per world unit
    const f32 skip_below = 1.5f;        // world units under the view's bottom
    const f32 stop_above = 1.0f;        // world units over the view's top
    const f32 tile_overhang = 0.07f;    // world units on every side of the cell
    const f32 tile_picture = 1.14f;     // world units, the tile picture's side
    const f32 label_x = -0.4f;          // world x of the room number, left of the wall
    const f32 label_below_top = 3.0f;   // world units from the room's top to its number's base
    const f32 label_size = 0.3f;        // world units, the glyph's scale
    const f32 label_thickness = 0.005f; // screen units
    const color_t label_color = {1.0f, 0.0f, 0.0f, 1.0f};
    static const char hex_digits[] = "0123456789abcdef";

    f32 cx = state->view_center_x;
    f32 cy = state->view_center_y;
    f32 sx = state->view_scale_x;
    f32 sy = state->view_scale_y;
    f32 bottom = c->position.y;
    f32 top = c->position.y + c->size.y;

    i32 rb = room_of(bottom * room_scale);
    i32 rt = room_of(top * room_scale);
    for (i32 i = rb; i <= rt; ++i) {
        const room_t* room = &state->rooms[i];
        for (i32 r = 0; r < ROOM_SIZE; ++r) {
            f32 row_y = (f32)(r + ROOM_SIZE * i);
            if (bottom > row_y + skip_below) {
                continue;
            }
            if (row_y - stop_above > top) {
                break;
            }
            for (i32 m = 0; m < ROOM_SIZE; ++m) {
                if (room->tiles[r][m] == 0) {
                    continue;
                }
                f32 x0 = (((f32)m - cx) - tile_overhang) * sx;
                f32 y0 = ((row_y - cy) - tile_overhang) * sy;
                f32 x1 = sx * tile_picture + x0;
                f32 y1 = tile_picture * sy + y0;
                submit_sprite_rect(services, x0, y0, x1, y1, TEXTURE_TILE, state->total_time);
            }
        }
        u16 mask = glyph_masks[(u8)hex_digits[i]];
        f32 gx = (label_x - cx) * sx;
        f32 gy = ((f32)(i + 1) * (f32)ROOM_SIZE - label_below_top - cy) * sy;
        draw_segment_glyph(services, mask, gx, gy, label_size * sx, label_size * sy, label_color,
                           label_thickness);
    }
}

// ---- entities and the rope --------------------------------------------------

static void draw_entity_sprite(game_state_t* state, platform_api_t* services,
                               const entity_t* entity, i32 slot)
{
    f32 cx = state->view_center_x;
    f32 cy = state->view_center_y;
    f32 sx = state->view_scale_x;
    f32 sy = state->view_scale_y;
    vec2_t p = interpolated(entity, state->interpolation);
    f32 w = entity->size.x;
    f32 h = entity->size.y;
    f32 x0 = ((p.x - cx) - 0.5f * w) * sx;
    f32 y0 = (p.y - cy) * sy;
    f32 x1 = w * sx + x0;
    f32 y1 = h * sy + y0;
    submit_sprite_rect(services, x0, y0, x1, y1, slot, state->total_time);
}

// The middle of an entity's blended box, in screen units.
static vec2_t screen_middle(const game_state_t* state, const entity_t* entity)
{
    vec2_t p = interpolated(entity, state->interpolation);
    vec2_t result;
    result.x = (p.x - state->view_center_x) * state->view_scale_x;
    result.y = (p.y + 0.5f * entity->size.y - state->view_center_y) * state->view_scale_y;
    return result;
}

static void draw_rope(game_state_t* state, platform_api_t* services, const entity_t* player,
                      const entity_t* hook)
{
    const f32 rope_half_width = 0.08f; // world units
    render_command_t command;
    memset(&command, 0, sizeof(command));
    command.type = RENDER_ROPE;
    command.rope.from = screen_middle(state, player);
    command.rope.to = screen_middle(state, hook);
    command.rope.thickness = rope_half_width * state->view_scale_x;
    command.rope.color = color_t{1.0f, 1.0f, 1.0f, 1.0f};
    submit_one(services, &command);
}

static void draw_entity(game_state_t* state, platform_api_t* services, const entity_t* entity)
{
    switch (entity->type) {
    case ENTITY_PLAYER: {
        const entity_t* hook = entity->player.hook;
        if (hook && !hook->hook.held) {
            draw_rope(state, services, entity, hook);
        }
        if (entity->player.hurt_timer % 2 == 0) {
            draw_entity_sprite(state, services, entity, TEXTURE_TILE);
        }
        break;
    }
    case ENTITY_HOOK:
        draw_entity_sprite(state, services, entity, TEXTURE_TILE);
        break;
    case ENTITY_HEART:
        draw_entity_sprite(state, services, entity, TEXTURE_HEART);
        break;
    case ENTITY_WALKER:
        if (entity->walker.hurt_timer % 2 == 0) {
            draw_entity_sprite(state, services, entity, TEXTURE_WALKER);
        }
        break;
    default: // the camera, and released records still in a chain
        break;
    }
}

void draw_world(game_state_t* state, platform_api_t* services, const row_buckets_t* buckets)
{
    const entity_t* c = state->camera;
    if (!c) {
        return; // no world yet: the first frame resets it before drawing
    }
    set_view(state, c);
    draw_rooms(state, services, c);

    i32 first = row_bucket_of(c->position.y);
    i32 last = row_bucket_of(c->position.y + c->size.y);
    for (i32 b = first; b <= last; ++b) {
        for (const entity_t* entity = buckets->heads[b]; entity; entity = entity->bucket_next) {
            if (entity->type == ENTITY_NONE || entity->type >= ENTITY_TYPE_COUNT) {
                continue;
            }
            if (!boxes_overlap(entity, c)) {
                continue;
            }
            draw_entity(state, services, entity);
        }
    }
}
