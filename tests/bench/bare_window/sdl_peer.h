// The same frame through SDL_Renderer: render commands translated once into
// SDL_Renderer's terms, sprites as destination rectangles and each rope as its
// quad, flat-coloured (SDL_Renderer has no shader for the soft edge and the
// caps), then drawn with one SDL_Renderer call each. The yardstick our
// renderer is measured against, by the renderer benchmark and by the start-up
// comparison's SDL_Renderer program. Main thread, with the SDL_Renderer's
// window; commands of other kinds are left out.
#pragma once

#include "api/render_commands.h"
#include "api/types.h"

#include <SDL.h>

struct peer_item_t {
    u8 type;       // RENDER_SPRITE or RENDER_ROPE
    SDL_FRect dst; // a sprite's rectangle, window pixels
    i32 slot;      // a sprite's texture slot
    SDL_Vertex rope[6];
};

// Translates the sprites and ropes of `commands` for a 1280 x 720 window
// (command space x -1..1, y -0.5625..0.5625 to pixels, y down); returns how
// many items it wrote, at most `capacity`.
i32 peer_translate(const render_command_t* commands, i32 count, peer_item_t* items, i32 capacity);

// Draws the items in order; textures[slot] is each sprite's texture.
void peer_draw(SDL_Renderer* renderer, SDL_Texture* const* textures, const peer_item_t* items,
               i32 count);
