// Everything the game draws: the world (tiles, room numbers, entities, the
// rope) and, over it, the hearts row and the title or death screen, ending
// with the frame's RENDER_FLUSH. The camera that places the view is in
// camera.h.
#pragma once

#include "api/platform_api.h"
#include "game/game_state.h"

// View transform, visible tiles and room numbers, visible entities and the rope.
void draw_world(game_state_t* state, platform_api_t* services, const row_buckets_t* buckets);

// Submits one axis-aligned RENDER_SPRITE from its bottom-left (x0, y0) and
// top-right (x1, y1) corners in screen units, with `time` as its time.
void submit_sprite_rect(platform_api_t* services, f32 x0, f32 y0, f32 x1, f32 y1, i32 slot,
                        f32 time);

// Hearts row, the death or title screen by `mode`, and the closing RENDER_FLUSH.
void draw_hud_and_screens(game_state_t* state, platform_api_t* services);
