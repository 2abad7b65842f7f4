// The two asset loaders behind the services table (load_image, load_sound)
// and the substitute picture that stands in for any image that cannot be
// loaded. Called on the main thread (by the game through platform_api_t, by
// tools and tests directly). Every pixel block and sound block they return is
// a fresh allocation that belongs to the caller; the game never frees them.
#pragma once

#include "api/platform_api.h"
#include "api/render_commands.h"
#include "api/types.h"

constexpr i32 SUBSTITUTE_IMAGE_SIZE = 64; // pixels, width and height

// Decodes a PNG as 8-bit RGBA, top row first. On failure prints
// "Failed to load image: '<path>'" and "   reason: <decoder's reason>" on
// standard error and returns the 64x64 substitute instead.
loaded_image_t load_image(const char* path);

// Reads a canonical PCM WAV (assets/loadwav.h). sample_count counts 16-bit
// samples, whatever the header's channels and rate say. On failure prints
// "Failed to load audio: '<path>'" on standard error and returns { 0, nullptr }.
loaded_sound_t load_sound(const char* path);

// Give back a block that load_image or load_sound returned (an empty sound
// holds none), for tools and tests that end a game before their process
// ends; the record is left empty. The game itself keeps its assets for the
// whole run and never calls these.
void release_image(loaded_image_t* image);
void release_sound(loaded_sound_t* sound);

// 64 x 64 RGBA pixels (16,384 bytes, newly allocated): an XOR pattern, black
// on the diagonal, shaded by the distance from the top corners.
u8* generate_substitute_image(void);
