// See services.h.
#include "harness/service_tables.h"

#include <cstdio>
#include <cstdlib>

// The service functions take no context argument, so what they record has to live in a global.
recording_t recording;

namespace
{

// Every fixed image points at this same static array, so no holder may free it or write to it.
u8 fixed_pixels[2 * 2 * 4] = {255, 255, 255, 255, 255, 255, 255, 255,
                              255, 255, 255, 255, 255, 255, 255, 255};
i16 fixed_samples[4] = {1000, -1000, 2000, -2000};

service_counts_t counts;
u32 current_frame; // for the messages of the counting table's checks
volatile u32 sink; // what the reads below fold into, so they are not optimised away

loaded_image_t fixed_image()
{
    // Width 2 and height 2 at 4 bytes a pixel match the array's 16 bytes; changing one means
    // changing the other.
    return loaded_image_t{2, 2, fixed_pixels};
}

loaded_sound_t fixed_sound()
{
    return loaded_sound_t{4, fixed_samples};
}

void record_commands(const render_command_t* commands, i32 count)
{
    for (i32 i = 0; i < count; ++i) {
        // Copies the command but not what it points to: recorded line points or an image are
        // readable only while the submitter's own data lives.
        recording.commands.push_back(commands[i]);
    }
}

void record_play(const loaded_sound_t* sound)
{
    // Keeps the address, so a test can tell which of the game's sound records was played by
    // comparing pointers.
    recording.sounds_played.push_back(sound);
}

loaded_image_t record_load_image(const char* path)
{
    // Only the pointer is stored, so the path's text must outlive the recording.
    recording.images_loaded.push_back(path);
    return fixed_image();
}

loaded_sound_t record_load_sound(const char* path)
{
    recording.sounds_loaded.push_back(path);
    return fixed_sound();
}

[[noreturn]] void broken(const char* what)
{
    // The frame is whatever set_service_frame last stored, or 0 before its first call.
    fprintf(stderr, "counting services: frame %u: %s\n", current_frame, what);
    abort();
}

void count_commands(const render_command_t* commands, i32 count)
{
    u32 fold = 0;
    for (i32 i = 0; i < count; ++i) {
        const render_command_t* command = &commands[i];
        counts.commands += 1;
        fold += command->type;
        switch (command->type) {
        case RENDER_UPLOAD_TEXTURE: {
            const loaded_image_t* image = command->upload.image;
            // The order matters: the image is tested for null before its fields are read, and its
            // sizes are known positive before the last byte's offset is computed.
            if (image == nullptr || image->pixels == nullptr || image->width <= 0 ||
                image->height <= 0 || command->upload.slot < 0 ||
                command->upload.slot >= TEXTURE_SLOT_COUNT) {
                broken("a texture upload without an image or with a bad slot");
            }
            // Widened before multiplying so that large sizes do not overflow i32. A 2 x 2 image
            // gives 16, and bytes 0 and 15 are read to touch both ends.
            size_t bytes = size_t(image->width) * size_t(image->height) * 4;
            fold += image->pixels[0] + image->pixels[bytes - 1];
            break;
        }
        case RENDER_LINE_STRIP:
        case RENDER_LINES:
            // A null array is accepted with a count of 0, since the loop below then reads nothing.
            if (command->lines.count > 0 && command->lines.points == nullptr) {
                broken("a line command with points but no array");
            }
            // Each point is two floats, so a count of 2 reads points[0] to points[3].
            for (i32 p = 0; p < command->lines.count * 2; ++p) {
                fold += u32(command->lines.points[p] != 0.0f);
            }
            break;
        case RENDER_SPRITE:
            if (command->sprite.slot < 0 || command->sprite.slot >= TEXTURE_SLOT_COUNT) {
                broken("a sprite with a texture slot outside 0..31");
            }
            break;
        // Other kinds are counted and their type is folded in, but their contents are not checked.
        default:
            break;
        }
    }
    sink = sink + fold;
}

void count_play(const loaded_sound_t* sound)
{
    // Aborts before counting, so the total holds only requests that named a sound.
    if (sound == nullptr) {
        broken("play_sound without a record");
    }
    counts.sounds_played += 1;
}

loaded_image_t count_load_image(const char*)
{
    counts.images_loaded += 1;
    return fixed_image();
}

loaded_sound_t count_load_sound(const char*)
{
    counts.sounds_loaded += 1;
    return fixed_sound();
}

} // namespace

void recording_reset()
{
    recording = recording_t{};
}

platform_api_t recording_services()
{
    return platform_api_t{record_commands, record_play, record_load_image, record_load_sound};
}

std::vector<render_command_t> recorded_of_type(u8 type)
{
    // The result holds copies, so it stays usable after recording_reset, apart from data the
    // commands point to.
    std::vector<render_command_t> result;
    for (const render_command_t& command : recording.commands) {
        if (command.type == type) {
            result.push_back(command);
        }
    }
    return result;
}

platform_api_t counting_services()
{
    return platform_api_t{count_commands, count_play, count_load_image, count_load_sound};
}

service_counts_t service_counts()
{
    return counts;
}

void reset_service_counts()
{
    // Clears the totals only; the frame number used in messages stays as it was set.
    counts = service_counts_t{};
}

void set_service_frame(u32 frame_number)
{
    current_frame = frame_number;
}
