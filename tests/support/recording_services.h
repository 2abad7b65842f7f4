// A services table for tests of the game: it records every render command and
// every play request instead of drawing or playing, and its loaders hand out
// small fixed assets without touching the file system. One global recorder,
// main thread only; call recording_reset() at the start of each test.
#pragma once

#include "api/platform_api.h"

#include <vector>

struct recording_t {
    std::vector<render_command_t> commands; // every command, in submission order
    std::vector<const loaded_sound_t*> sounds_played;
    std::vector<const char*> images_loaded; // paths, in load order
    std::vector<const char*> sounds_loaded;
};

extern recording_t recording;

// Clears the recording.
void recording_reset();

// The table itself: submit_commands and play_sound record, load_image returns
// a 2x2 opaque white image, load_sound a 4-sample clip.
platform_api_t recording_services();

// Commands of one kind, in order.
std::vector<render_command_t> recorded_of_type(u8 type);
