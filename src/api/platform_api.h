// The table of services the platform hands to the game every frame: the game's
// only way to draw, to play a sound and to load an asset. The platform fills it
// once at start-up; the headless driver and the tests fill their own.
// All four services are called on the main thread, inside the game's frame.
#pragma once

#include "api/render_commands.h"
#include "api/types.h"

// What load_sound returns: 16-bit samples, played one per output frame.
// { 0, nullptr } when loading failed. The samples are never released.
struct loaded_sound_t {
    u32 sample_count;
    i16* samples;
};

// Executes `count` commands in order before returning; count <= 0 does nothing.
typedef void submit_commands_fn(const render_command_t* commands, i32 count);
// Starts a clip on a free voice. Keeps the address: the record must stay put.
typedef void play_sound_fn(const loaded_sound_t* sound);
// Decodes a PNG; on failure prints two lines and returns the 64x64 substitute.
typedef loaded_image_t load_image_fn(const char* path);
// Reads a canonical PCM WAV; on failure prints a line and returns { 0, nullptr }.
typedef loaded_sound_t load_sound_fn(const char* path);

struct platform_api_t {
    submit_commands_fn* submit_commands; // slot 0
    play_sound_fn* play_sound;           // slot 1
    load_image_fn* load_image;           // slot 2
    load_sound_fn* load_sound;           // slot 3
};
