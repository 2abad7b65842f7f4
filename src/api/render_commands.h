// The render-command record through which the game describes a frame, and the
// image record a texture upload reads. The game includes this header and links
// no OpenGL; the renderer (renderer.h) executes the commands.
//
// Screen space of every command: x from -1 (left) to +1 (right) of the
// letterboxed 16:9 viewport, y from -0.5625 (bottom) to +0.5625 (top), y up.
// Build a command by zeroing the record, setting `type` and filling the member
// of that kind. Records, point arrays and images stay the caller's: the
// renderer copies what it keeps before submit_commands returns.
#pragma once

#include "api/types.h"

enum render_command_type_t : u8 {
    RENDER_CLEAR = 0,          // clear the whole window to a colour
    RENDER_FLUSH = 1,          // draw the sprites waiting in the batch
    RENDER_UPLOAD_TEXTURE = 2, // copy an RGBA image into a texture slot
    RENDER_LINE_STRIP = 3,     // one-pixel polyline through `count` points
    RENDER_LINES = 4,          // one-pixel segments, two points each
    RENDER_ROPE = 5,           // thick segment with round caps and a soft edge
    RENDER_SPRITE = 6,         // one textured quad, batched
};

constexpr i32 TEXTURE_SLOT_COUNT = 32;

// RGBA8 pixels, rows one after another with no gap, top row first.
struct loaded_image_t {
    i32 width;
    i32 height;
    u8* pixels;
};

struct render_clear_t {
    color_t color;
};

struct render_upload_t {
    const loaded_image_t* image;
    i32 slot; // 0..31
};

struct render_lines_t {
    color_t color;
    i32 count;         // number of points
    const f32* points; // count points, each two consecutive f32 (x, y)
};

struct render_rope_t {
    vec2_t from;
    vec2_t to;
    f32 thickness; // half the stroke's width, and the caps' radius
    color_t color;
};

struct render_sprite_t {
    vec2_t corners[4]; // bottom-left, bottom-right, top-right, top-left
    i32 slot;          // 0..31
    // The game's total_time. The record carries it so that a sprite shader
    // could animate by it (the sprite program declares a u_time uniform for
    // that), but no shader does: the renderer never reads it, sets u_time to
    // 0, and the headless driver hashes it with the rest of the command.
    f32 time;
};

struct render_command_t {
    u8 type; // a render_command_type_t; 7 and above are skipped
    union {
        render_clear_t clear;
        render_upload_t upload;
        render_lines_t lines;
        render_rope_t rope;
        render_sprite_t sprite;
    };
};
