// Services tables for running the game without a shell. Both hand out small
// fixed assets from their loaders (a 2 x 2 opaque white image, a 4-sample
// clip; static, nothing allocated) without touching the file system.
//  - The recording table, for tests: keeps every render command and every
//    play request in one global recording; call recording_reset() at the
//    start of each test.
//  - The counting table, for the fuzz driver, the tape generator and the
//    benchmarks: reads every command as the renderer would (points, images,
//    slots), draws nothing and counts; a command the renderer could not take
//    ends the process with abort() after naming it and the frame.
// Main thread only, one run at a time.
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

// The recording table: submit_commands and play_sound record.
platform_api_t recording_services();

// Commands of one kind, in order.
std::vector<render_command_t> recorded_of_type(u8 type);

// What the counting table saw since the last reset.
struct service_counts_t {
    u64 commands;
    u64 sounds_played;
    u64 images_loaded;
    u64 sounds_loaded;
};

platform_api_t counting_services();
service_counts_t service_counts();
void reset_service_counts();

// The frame that the counting table's messages name.
void set_service_frame(u32 frame_number);
