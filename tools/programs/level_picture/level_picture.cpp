// See level_picture.h. Plain software drawing into an RGBA buffer: pictures
// are sampled nearest-texel and blended over with their alpha; the room
// numbers come from the game's segment font, whose rope strokes are filled
// here as round-capped segments with a one-pixel soft edge.
#include "tools/programs/level_picture/level_picture.h"

#include "render/segment_font.h"

#include <math.h>

static const u8 MARGIN_COLOR[3] = {10, 10, 16}; // RGB behind the room numbers
static const u8 SHAFT_COLOR[3] = {24, 24, 36};  // RGB behind the tiles

i32 level_picture_column(f32 world_x)
{
    return LEVEL_PICTURE_MARGIN + (i32)floorf(world_x * (f32)LEVEL_PICTURE_TILE);
}

i32 level_picture_row(f32 world_y)
{
    return (i32)floorf(((f32)WORLD_ROWS - world_y) * (f32)LEVEL_PICTURE_TILE);
}

static void blend_pixel(u8* pixels, i32 column, i32 row, const f32 rgb[3], f32 alpha)
{
    if (column < 0 || column >= LEVEL_PICTURE_WIDTH || row < 0 || row >= LEVEL_PICTURE_HEIGHT ||
        alpha <= 0.0f) {
        return;
    }
    u8* p = pixels + ((size_t)row * LEVEL_PICTURE_WIDTH + (size_t)column) * 4;
    for (i32 k = 0; k < 3; ++k) {
        f32 value = rgb[k] * alpha + (f32)p[k] * (1.0f - alpha);
        p[k] = (u8)(value + 0.5f);
    }
    p[3] = 255;
}

// Stretches `image` over the world rectangle (x0, y0)-(x1, y1), y up.
static void draw_picture(u8* pixels, const loaded_image_t* image, f32 x0, f32 y0, f32 x1, f32 y1)
{
    if (!image->pixels || image->width <= 0 || image->height <= 0) {
        return;
    }
    const f32 tile = (f32)LEVEL_PICTURE_TILE;
    f32 left = (f32)LEVEL_PICTURE_MARGIN + x0 * tile;
    f32 right = (f32)LEVEL_PICTURE_MARGIN + x1 * tile;
    f32 top = ((f32)WORLD_ROWS - y1) * tile;
    f32 bottom = ((f32)WORLD_ROWS - y0) * tile;
    for (i32 row = (i32)floorf(top); row <= (i32)ceilf(bottom); ++row) {
        f32 cy = (f32)row + 0.5f;
        if (cy < top || cy >= bottom) {
            continue;
        }
        i32 v = (i32)((cy - top) / (bottom - top) * (f32)image->height);
        v = v < image->height ? v : image->height - 1;
        for (i32 column = (i32)floorf(left); column <= (i32)ceilf(right); ++column) {
            f32 cx = (f32)column + 0.5f;
            if (cx < left || cx >= right) {
                continue;
            }
            i32 u = (i32)((cx - left) / (right - left) * (f32)image->width);
            u = u < image->width ? u : image->width - 1;
            const u8* texel = image->pixels + ((size_t)v * (size_t)image->width + (size_t)u) * 4;
            const f32 rgb[3] = {(f32)texel[0], (f32)texel[1], (f32)texel[2]};
            blend_pixel(pixels, column, row, rgb, (f32)texel[3] / 255.0f);
        }
    }
}

// ---- room numbers: the segment font's ropes, filled in image pixels --------

// The image the font's strokes go to; set around each glyph (one thread).
static u8* stroke_target = nullptr;

// Rope points are in image pixels with y up from the image's bottom edge.
static void fill_rope(const render_rope_t* rope)
{
    const f32 height = (f32)LEVEL_PICTURE_HEIGHT;
    f32 ax = rope->from.x, ay = rope->from.y;
    f32 bx = rope->to.x, by = rope->to.y;
    f32 r = rope->thickness;
    f32 dx = bx - ax, dy = by - ay;
    f32 length_squared = dx * dx + dy * dy;
    const f32 rgb[3] = {rope->color.r * 255.0f, rope->color.g * 255.0f, rope->color.b * 255.0f};
    i32 column0 = (i32)floorf(fminf(ax, bx) - r - 1.0f);
    i32 column1 = (i32)ceilf(fmaxf(ax, bx) + r + 1.0f);
    i32 row0 = (i32)floorf(height - (fmaxf(ay, by) + r + 1.0f));
    i32 row1 = (i32)ceilf(height - (fminf(ay, by) - r - 1.0f));
    for (i32 row = row0; row <= row1; ++row) {
        f32 py = height - ((f32)row + 0.5f);
        for (i32 column = column0; column <= column1; ++column) {
            f32 px = (f32)column + 0.5f;
            f32 t =
                length_squared > 0.0f ? ((px - ax) * dx + (py - ay) * dy) / length_squared : 0.0f;
            t = fminf(1.0f, fmaxf(0.0f, t));
            f32 ex = px - (ax + t * dx), ey = py - (ay + t * dy);
            f32 distance = sqrtf(ex * ex + ey * ey);
            f32 coverage = fminf(1.0f, fmaxf(0.0f, r + 0.5f - distance));
            blend_pixel(stroke_target, column, row, rgb, coverage * rope->color.a);
        }
    }
}

static void stroke_commands(const render_command_t* commands, i32 count)
{
    for (i32 i = 0; i < count; ++i) {
        if (commands[i].type == RENDER_ROPE) {
            fill_rope(&commands[i].rope);
        }
    }
}

static void draw_room_number(u8* pixels, i32 room)
{
    const f32 digit_x = 10.0f;        // pixels from the image's left edge
    const f32 digit_scale = 12.0f;    // pixels; the digit is 12 wide and 30 high
    const f32 digit_thickness = 1.5f; // pixels
    const f32 base_below_top = 3.0f;  // world units under the room's top edge, as in the game
    const color_t red = {1.0f, 0.0f, 0.0f, 1.0f};
    static const char hex_digits[] = "0123456789abcdef";
    platform_api_t services = {stroke_commands, nullptr, nullptr, nullptr};
    f32 base = ((f32)((room + 1) * ROOM_SIZE) - base_below_top) * (f32)LEVEL_PICTURE_TILE;
    stroke_target = pixels;
    draw_segment_glyph(&services, glyph_masks[(u8)hex_digits[room]], digit_x, base, digit_scale,
                       digit_scale, red, digit_thickness);
    stroke_target = nullptr;
}

// ---- the whole picture ------------------------------------------------------

void render_level_picture(const game_state_t* state, const level_pictures_t* pictures, u8* pixels)
{
    const f32 tile_overhang = 0.07f; // world units on every side of the cell
    const f32 tile_picture = 1.14f;  // world units
    const f32 heart_mark = 1.0f;     // world units, side of a heart's mark

    for (i32 row = 0; row < LEVEL_PICTURE_HEIGHT; ++row) {
        for (i32 column = 0; column < LEVEL_PICTURE_WIDTH; ++column) {
            u8* p = pixels + ((size_t)row * LEVEL_PICTURE_WIDTH + (size_t)column) * 4;
            const u8* color = column < LEVEL_PICTURE_MARGIN ? MARGIN_COLOR : SHAFT_COLOR;
            p[0] = color[0];
            p[1] = color[1];
            p[2] = color[2];
            p[3] = 255;
        }
    }

    for (i32 i = 0; i < ROOM_COUNT; ++i) {
        const room_t* room = &state->rooms[i];
        for (i32 r = 0; r < ROOM_SIZE; ++r) {
            f32 row_y = (f32)(r + ROOM_SIZE * i);
            for (i32 m = 0; m < ROOM_SIZE; ++m) {
                if (room->tiles[r][m] == 0) {
                    continue;
                }
                f32 x0 = (f32)m - tile_overhang;
                f32 y0 = row_y - tile_overhang;
                draw_picture(pixels, &pictures->tile, x0, y0, x0 + tile_picture, y0 + tile_picture);
            }
        }
        draw_room_number(pixels, i);
    }

    // Walkers first, then the smaller hearts over them, so that a heart next
    // to a walker stays in sight.
    u32 count = state->entity_count < MAX_ENTITIES ? state->entity_count : MAX_ENTITIES;
    for (u32 k = 0; k < count; ++k) {
        const entity_t* e = &state->entities[k];
        if (e->type == ENTITY_WALKER) {
            f32 half = e->size.x * 0.5f;
            draw_picture(pixels, &pictures->walker, e->position.x - half, e->position.y,
                         e->position.x + half, e->position.y + e->size.y);
        }
    }
    for (u32 k = 0; k < count; ++k) {
        const entity_t* e = &state->entities[k];
        if (e->type == ENTITY_HEART) {
            f32 cx = e->position.x;
            f32 cy = e->position.y + e->size.y * 0.5f;
            f32 half = heart_mark * 0.5f;
            draw_picture(pixels, &pictures->heart, cx - half, cy - half, cx + half, cy + half);
        }
    }
}
