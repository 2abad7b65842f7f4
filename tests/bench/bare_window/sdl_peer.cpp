// Render commands through SDL_Renderer (see sdl_peer.h). Main thread.
#include "tests/bench/bare_window/sdl_peer.h"

// Geometry is fixed once in peer_translate, so peer_draw can replay the same items every frame
// without arithmetic. The scale fits both axes: 2 units across give 1280 pixels, 1.125 units down
// give 720.
constexpr f32 PIXELS_PER_UNIT = 640.0f; // command space to pixels of a 1280-wide window
constexpr f32 TOP = 0.5625f;            // y of the command space's top edge

// Flips y: (-1, 0.5625) becomes (0, 0) and (1, -0.5625) becomes (1280, 720).
static SDL_FPoint to_pixels(vec2_t p)
{
    return {(p.x + 1.0f) * PIXELS_PER_UNIT, (TOP - p.y) * PIXELS_PER_UNIT};
}

i32 peer_translate(const render_command_t* commands, i32 count, peer_item_t* items, i32 capacity)
{
    i32 written = 0;
    for (i32 i = 0; i < count && written < capacity; ++i) {
        const render_command_t& c = commands[i];
        // The entry is claimed only by ++written, so a skipped command leaves it for the next one.
        peer_item_t& item = items[written];
        if (c.type == RENDER_SPRITE) {
            // Two opposite corners suffice only for an upright rectangle with corner 3 top left
            // and corner 1 bottom right; a rotation would be lost.
            const SDL_FPoint top_left = to_pixels(c.sprite.corners[3]);
            const SDL_FPoint bottom_right = to_pixels(c.sprite.corners[1]);
            item.type = RENDER_SPRITE;
            item.dst = {top_left.x, top_left.y, bottom_right.x - top_left.x,
                        bottom_right.y - top_left.y};
            item.slot = c.sprite.slot;
            ++written;
        } else if (c.type == RENDER_ROPE) {
            const render_rope_t& r = c.rope;
            const f32 dx = r.to.x - r.from.x, dy = r.to.y - r.from.y;
            const f32 length = SDL_sqrtf(dx * dx + dy * dy);
            // (ax, ay) is the rope's direction scaled to thickness, and (ay, -ax) its
            // perpendicular. The quad reaches one thickness beyond each end and to each side: (0,
            // 0) to (1, 0) at 0.01 spans x -0.01..1.01, y -0.01..0.01. Zero length avoids the
            // division and collapses to a point.
            const f32 ax = length > 0.0f ? dx / length * r.thickness : 0.0f;
            const f32 ay = length > 0.0f ? dy / length * r.thickness : 0.0f;
            const vec2_t corners[6] = {
                {r.from.x - ax + ay, r.from.y - ay - ax}, {r.to.x + ax + ay, r.to.y + ay - ax},
                {r.from.x - ax - ay, r.from.y - ay + ax}, {r.to.x + ax + ay, r.to.y + ay - ax},
                {r.from.x - ax - ay, r.from.y - ay + ax}, {r.to.x + ax - ay, r.to.y + ay + ax},
            };
            const SDL_Color colour = {(u8)(r.color.r * 255.0f), (u8)(r.color.g * 255.0f),
                                      (u8)(r.color.b * 255.0f), (u8)(r.color.a * 255.0f)};
            item.type = RENDER_ROPE;
            for (i32 v = 0; v < 6; ++v) {
                item.rope[v] = {to_pixels(corners[v]), colour, {0.0f, 0.0f}};
            }
            ++written;
        }
    }
    return written;
}

void peer_draw(SDL_Renderer* renderer, SDL_Texture* const* textures, const peer_item_t* items,
               i32 count)
{
    for (i32 i = 0; i < count; ++i) {
        const peer_item_t& item = items[i];
        if (item.type == RENDER_SPRITE) {
            SDL_RenderCopyF(renderer, textures[item.slot], nullptr, &item.dst);
        } else {
            // Without indices the six vertices are read in order as two triangles; without a
            // texture their colours alone count.
            SDL_RenderGeometry(renderer, nullptr, item.rope, 6, nullptr, 0);
        }
    }
}
