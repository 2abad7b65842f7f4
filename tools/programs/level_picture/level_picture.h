// The level picture: the whole 256-row shaft as the game generates it, drawn
// into one RGBA image for documentation and for checking level changes by eye.
// Used by tethrix-level-picture (main.cpp) and its test; one thread.
//
// Layout: LEVEL_PICTURE_TILE pixels per world unit; a margin of
// LEVEL_PICTURE_MARGIN pixels left of the shaft holds each room's number in
// hexadecimal (written with the game's segment font); the world's bottom row
// is the image's bottom. Tiles are drawn as the game draws them, 1.14 units
// square over their cell, room by room from the bottom; walkers as their
// picture over their box; hearts as their picture one unit square, centred on
// their box, so that they stay visible at this size, and over the walkers.
#pragma once

#include "api/render_commands.h"
#include "game/game_state.h"

constexpr i32 LEVEL_PICTURE_TILE = 16;   // pixels per world unit
constexpr i32 LEVEL_PICTURE_MARGIN = 32; // pixels left of the shaft, for the room numbers
constexpr i32 LEVEL_PICTURE_WIDTH = LEVEL_PICTURE_MARGIN + WORLD_COLUMNS * LEVEL_PICTURE_TILE;
constexpr i32 LEVEL_PICTURE_HEIGHT = WORLD_ROWS * LEVEL_PICTURE_TILE;

// The pictures the level is drawn with (the game's data/tile_01.png,
// data/heart.png and data/walker.png).
struct level_pictures_t {
    loaded_image_t tile;
    loaded_image_t heart;
    loaded_image_t walker;
};

// Draws the rooms and the hearts and walkers of `state` (a state after
// generate_level) into `pixels`, LEVEL_PICTURE_WIDTH x LEVEL_PICTURE_HEIGHT
// RGBA pixels, top row first, owned by the caller. Every pixel is written.
void render_level_picture(const game_state_t* state, const level_pictures_t* pictures, u8* pixels);

// The image column of world x and the image row of world y (pixel edges:
// world y 256 is row 0, world y 0 is row LEVEL_PICTURE_HEIGHT).
i32 level_picture_column(f32 world_x);
i32 level_picture_row(f32 world_y);
