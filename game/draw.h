// The camera and everything the game draws: the world (tiles, room numbers,
// entities, the rope) and, over it, the hearts row and the title or death
// screen, ending with the frame's RENDER_FLUSH.
#pragma once

#include "game/game_state.h"
#include "platform/platform_api.h"

void camera_follow(game_state_t* state, entity_t* camera); // contact pass

// View transform, visible tiles and room numbers, visible entities and the rope.
void draw_world(game_state_t* state, platform_api_t* services, const row_buckets_t* buckets);

// Hearts row, the death or title screen by `mode`, and the closing RENDER_FLUSH.
void draw_hud_and_screens(game_state_t* state, platform_api_t* services);
