// See recording_services.h.
#include "tests/support/recording_services.h"

// Four fakes behind the table write into this one global, which tests then read directly. Commands
// are copied in, while sounds and paths are kept as the bare pointers they came as. The loaders
// accept any path and hand out the same static pixels and samples on each call.
recording_t recording;

static u8 fake_pixels[2 * 2 * 4] = {255, 255, 255, 255, 255, 255, 255, 255,
                                    255, 255, 255, 255, 255, 255, 255, 255};
static i16 fake_samples[4] = {1000, -1000, 2000, -2000};

static void record_commands(const render_command_t* commands, i32 count)
{
    for (i32 i = 0; i < count; ++i) {
        recording.commands.push_back(commands[i]);
    }
}

static void record_play(const loaded_sound_t* sound) { recording.sounds_played.push_back(sound); }

static loaded_image_t fake_load_image(const char* path)
{
    recording.images_loaded.push_back(path);
    return loaded_image_t{2, 2, fake_pixels};
}

static loaded_sound_t fake_load_sound(const char* path)
{
    recording.sounds_loaded.push_back(path);
    return loaded_sound_t{4, fake_samples};
}

void recording_reset() { recording = recording_t{}; }

platform_api_t recording_services()
{
    // The initializer is positional: its order has to follow the fields of platform_api_t.
    return platform_api_t{record_commands, record_play, fake_load_image, fake_load_sound};
}

std::vector<render_command_t> recorded_of_type(u8 type)
{
    std::vector<render_command_t> result;
    for (const render_command_t& command : recording.commands) {
        if (command.type == type) {
            result.push_back(command);
        }
    }
    return result;
}
