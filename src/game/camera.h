// The camera rule: the camera is an ordinary entity of kind ENTITY_CAMERA
// whose box is the part of the world on screen. It stands at one fixed
// offset from the entity it follows, both when the world is reset and after
// every step's contact pass; the drawing blends between its positions.
#pragma once

#include "game/game_state.h"

// The camera's box: the 16:9 of the screen, a little wider than the shaft.
constexpr vec2_t CAMERA_SIZE = {17.0f, 9.5625f}; // world units

// Where a camera of `camera_size` stands for a target whose feet are at
// `target`: x in the shaft's middle, y so that the feet are 2 units below the
// view's middle (for the 9.5625 high box: target y - 2.78125).
vec2_t camera_position_for(vec2_t target, vec2_t camera_size);

// Contact pass, for every camera record: jumps to its target's offset.
void camera_follow(game_state_t* state, entity_t* camera);
