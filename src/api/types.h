// Fixed-width integer and floating-point names used throughout Tethrix, and
// the two small value records (a 2-D point and an RGBA colour) that the game,
// the renderer and the platform share. Header only; no dependencies.
#pragma once

#include <cstdint>

typedef uint8_t u8;
typedef uint16_t u16;
typedef uint32_t u32;
typedef uint64_t u64;
typedef int8_t i8;
typedef int16_t i16;
typedef int32_t i32;
typedef int64_t i64;
typedef float f32;
typedef double f64;

// A point or a vector: world units in the game, screen units in render commands.
struct vec2_t {
    f32 x;
    f32 y;
};

// Red, green, blue, alpha, each nominally 0.0 to 1.0 (premultiplied on screen).
struct color_t {
    f32 r;
    f32 g;
    f32 b;
    f32 a;
};
