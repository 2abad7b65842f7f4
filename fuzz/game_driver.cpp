// See game_driver.h.
#include "fuzz/game_driver.h"

#include <SDL_keycode.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "api/render_commands.h"
#include "fuzz/game_invariants.h"
#include "game/game.h"

// Plays the game from fuzz bytes, with no window or sound. decode_driver_frame makes a time step
// and a set of held buttons from four bytes; driver_run_frame sends the change from the previous
// set as key events, calls the game once and checks its state. The services handed to the game
// draw and play nothing, but check what they are given, and a broken rule aborts the process. The
// counts are shared by the whole file and add up over runs until driver_reset_counts.
const f64 DRIVER_DT_TABLE[DRIVER_DT_CHOICES] = {
    0.0,                     // nothing happened since the last frame
    1e-6,                    // a sliver: no step, the accumulator creeps
    (f64)STEP_SECONDS,       // one step
    3.0 * (f64)STEP_SECONDS, // three steps
    0.25,                    // a long stall
};

namespace
{

// SDL's key symbols for the buttons, in button order.
constexpr i32 BUTTON_KEYS[BUTTON_COUNT] = {
    SDLK_LEFT, SDLK_RIGHT,  SDLK_UP, SDLK_DOWN, SDLK_z,   SDLK_x,   SDLK_s,
    SDLK_a,    SDLK_ESCAPE, SDLK_F1, SDLK_F2,   SDLK_F3,  SDLK_F4,  SDLK_F5,
    SDLK_F6,   SDLK_F7,     SDLK_F8, SDLK_F9,   SDLK_F10, SDLK_F11, SDLK_F12,
};

constexpr u32 LEVEL_RECORDS = 50; // records one generated level allocates
constexpr u32 ALL_BUTTONS = (1u << BUTTON_COUNT) - 1;

u8 white_pixels[2 * 2 * 4] = {255, 255, 255, 255, 255, 255, 255, 255,
                              255, 255, 255, 255, 255, 255, 255, 255};
i16 clip_samples[4] = {1000, -1000, 2000, -2000};
driver_counts_t counts;
u32 current_frame; // for the messages of the services' own checks
volatile u32 sink; // what the reads below fold into, so they are not optimised away

// Must not return: null_submit reads through the pointers it has just checked.
[[noreturn]] void broken(const char* what, u32 frame_number)
{
    fprintf(stderr, "game driver: frame %u: %s\n", frame_number, what);
    abort();
}

void null_submit(const render_command_t* commands, i32 count)
{
    u32 fold = 0;
    for (i32 i = 0; i < count; ++i) {
        const render_command_t* command = &commands[i];
        counts.commands += 1;
        fold += command->type;
        switch (command->type) {
        case RENDER_UPLOAD_TEXTURE: {
            const loaded_image_t* image = command->upload.image;
            if (image == nullptr || image->pixels == nullptr || image->width <= 0 ||
                image->height <= 0 || command->upload.slot < 0 ||
                command->upload.slot >= TEXTURE_SLOT_COUNT) {
                broken("a texture upload without an image or with a bad slot", current_frame);
            }
            // Four bytes a pixel, so a 2 by 2 picture has 16 and the reads touch bytes 0 and 15.
            // Reaching both ends lets a memory checker notice a freed or short buffer.
            size_t bytes = size_t(image->width) * size_t(image->height) * 4;
            fold += image->pixels[0] + image->pixels[bytes - 1];
            break;
        }
        case RENDER_LINE_STRIP:
        case RENDER_LINES:
            if (command->lines.count > 0 && command->lines.points == nullptr) {
                broken("a line command with points but no array", current_frame);
            }
            // Two floats a point: a count of 3 reads 6 values. A count of zero or less reads none,
            // so its array may be null.
            for (i32 p = 0; p < command->lines.count * 2; ++p) {
                fold += u32(command->lines.points[p] != 0.0f);
            }
            break;
        case RENDER_SPRITE:
            if (command->sprite.slot < 0 || command->sprite.slot >= TEXTURE_SLOT_COUNT) {
                broken("a sprite with a texture slot outside 0..31", current_frame);
            }
            break;
        default:
            break;
        }
    }
    sink = sink + fold;
}

void null_play(const loaded_sound_t* sound)
{
    if (sound == nullptr) {
        broken("play_sound without a record", current_frame);
    }
    counts.sounds_played += 1;
}

loaded_image_t fixed_image(const char*)
{
    counts.images_loaded += 1;
    // Every picture loaded here shares one static array, so nothing may free the pixels.
    return loaded_image_t{2, 2, white_pixels};
}

loaded_sound_t fixed_sound(const char*)
{
    counts.sounds_loaded += 1;
    return loaded_sound_t{4, clip_samples};
}

} // namespace

// Reads four bytes: the low nibble of byte 0 picks the time step, and bytes 1 to 3 are the button
// mask, lowest byte first. For example F2 01 00 00 in hex gives table entry 2, one step, with
// button 0 and Escape held.
driver_frame_t decode_driver_frame(const u8* bytes)
{
    driver_frame_t frame;
    const u8 escape_marker = 0xF0; // high nibble of byte 0 that holds Escape
    const u32 escape = 1u << BUTTON_ESCAPE;
    frame.dt_seconds = DRIVER_DT_TABLE[(bytes[0] & 0x0F) % DRIVER_DT_CHOICES];
    frame.held = (u32(bytes[1]) | u32(bytes[2]) << 8 | u32(bytes[3]) << 16) & ALL_BUTTONS;
    // The mask's own Escape bit is ignored, so Escape is held for 1 in 16 values of byte 0 rather
    // than for half the masks.
    frame.held &= ~escape;
    if ((bytes[0] & escape_marker) == escape_marker) {
        frame.held |= escape;
    }
    return frame;
}

platform_api_t driver_services()
{
    return platform_api_t{null_submit, null_play, fixed_image, fixed_sound};
}

driver_counts_t driver_counts()
{
    return counts;
}

void driver_reset_counts()
{
    counts = driver_counts_t{};
}

// The set in held must be the one the previous call left for this same input, or presses and
// releases are missed.
bool driver_run_frame(void* memory, u64 memory_size, game_input_t* input, u32* held,
                      driver_frame_t frame, u32 frame_number)
{
    const game_state_t* state = (const game_state_t*)memory;
    u32 f3 = 1u << BUTTON_F3;
    bool presses_f3 = (frame.held & f3) != 0 && (*held & f3) == 0;
    // Drops a new F3 press when fewer than LEVEL_RECORDS entries are free: 49 free drops it, 50
    // lets it through. F3 then stays up in held, so the next frame that holds it counts as a new
    // press.
    if (presses_f3 && state->entity_count + LEVEL_RECORDS > MAX_ENTITIES) {
        frame.held &= ~f3;
    }
    for (i32 button = 0; button < BUTTON_COUNT; ++button) {
        u32 bit = 1u << button;
        if ((*held & bit) != 0 && (frame.held & bit) == 0) {
            apply_key_event(input, BUTTON_KEYS[button], false);
        }
    }
    for (i32 button = 0; button < BUTTON_COUNT; ++button) {
        u32 bit = 1u << button;
        if ((*held & bit) == 0 && (frame.held & bit) != 0) {
            apply_key_event(input, BUTTON_KEYS[button], true);
        }
    }
    *held = frame.held;
    // Set before the game runs, because the service callbacks receive no frame number.
    current_frame = frame_number;

    platform_api_t services = driver_services();
    bool keep_going =
        game_update_and_render(memory, memory_size, frame.dt_seconds, input, &services);
    if (const char* problem = check_game_invariants(state, frame_number)) {
        broken(problem, frame_number);
    }
    // Written as a negated range so that a NaN, which fails both comparisons, is caught too.
    if (!(state->interpolation >= 0.0f && state->interpolation <= 1.0f) &&
        state->mode == MODE_PLAYING) {
        // Interpolation must stay a blend factor, or drawing extrapolates.
        broken("interpolation outside 0..1 in play", frame_number);
    }
    return keep_going;
}

void driver_check_all(const game_state_t* state, u32 frame_number)
{
    if (const char* problem = check_game_invariants(state, ~0u)) {
        broken(problem, frame_number);
    }
}
