// The template of a new shell: every duty of the checklist in
// src/shells/README.md ("A new shell"), in its order, with a stand-in where
// the platform comes in (marked PLATFORM:). It compiles and runs as it is,
// in every native build: the stand-ins draw nothing, press no key and pull
// the mixer's buffers on the main thread, and it ends after the number of
// frames on its command line (default 120) or when the game asks to.
// Copy this folder to src/shells/NAME/, replace each PLATFORM: part with
// the platform's own, and keep the order.
//
// Its duties, against the checklist:
//   does    the type-size lines, both blocks, the services table, the early
//           clock, the merge fed by a key map, F11's count, the game's false
//           result, data/ from the working directory, the mixer's format
//   lacks   what only a platform has: a window and GL context (so no
//           renderer_init and no renderer_execute), a sound device, native
//           keys and controllers
// Usage: tethrix-shell-template [FRAMES]. Exit status 0, or 1 when a block
// cannot be allocated.
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "api/game.h"
#include "api/input.h"
#include "api/platform_api.h"
#include "api/type_sizes.h"
#include "assets/loaders.h"
#include "audio/mixer.h"
#include "input/merged_input.h"
#include "render/renderer.h"

namespace
{

constexpr long DEFAULT_FRAMES = 120; // frames run when none are asked for

// PLATFORM: the native key map, a library of plain C++ where the platform
// allows (tested by table, like dom_keys.cpp). A key of no button is -1.
i32 native_key_to_button(i32 native_key)
{
    (void)native_key;
    return -1;
}

// PLATFORM: the next native key event, false when none is left this frame.
// The stand-in has none.
bool poll_native_key(i32* native_key, bool* down)
{
    (void)native_key;
    (void)down;
    return false;
}

// PLATFORM: renderer_execute, once the GL context exists. The stand-in
// counts what the game submits.
long commands_submitted = 0;
void submit_commands(const render_command_t* commands, i32 count)
{
    (void)commands;
    if (count > 0) {
        commands_submitted += count;
    }
}

f64 monotonic_seconds()
{
    using clock = std::chrono::steady_clock;
    return std::chrono::duration<f64>(clock::now().time_since_epoch()).count();
}

} // namespace

int main(int argc, char** argv)
{
    long frames = argc > 1 ? std::strtol(argv[1], nullptr, 10) : DEFAULT_FRAMES;
    if (frames <= 0) {
        frames = DEFAULT_FRAMES;
    }

    // 1. The type-size lines, before anything else.
    print_type_sizes();

    // 2. The two blocks, zero-filled, kept to the end (held by statics, so
    //    that they stay reachable, as they are, until the process ends).
    static void* render_block = std::calloc(1, RENDER_BLOCK_SIZE);
    static void* game_memory = std::calloc(1, size_t(GAME_MEMORY_SIZE));
    if (render_block == nullptr || game_memory == nullptr) {
        std::fprintf(stderr, "Could not allocate the render block and the game memory\n");
        return 1;
    }

    // 3. PLATFORM: the window and its GL context, then
    //    renderer_init(render_block, width, height) with the drawable's size
    //    read back, and again after every change of that size.

    // 4. PLATFORM: the sound device at AUDIO_FREQUENCY, AUDIO_CHANNELS,
    //    16-bit frames, AUDIO_BUFFER_FRAMES a callback, calling mix_audio; a
    //    missing device leaves the game silent, not stopped. The stand-in
    //    pulls one buffer a frame on the main thread, as the browser does.
    static i16 mixed[AUDIO_BUFFER_FRAMES * AUDIO_CHANNELS];

    // 5. The services table.
    platform_api_t services = {submit_commands, play_sound, load_image, load_sound};

    game_input_t input = {};
    merged_input_t merged = {};

    // 6. The clock, started one fixed step early.
    f64 previous_time = monotonic_seconds() - FIRST_FRAME_SECONDS;

    bool running = true;
    long frame = 0;
    while (running && frame < frames) {
        // 7. Drain the events: each native key through the key map into the
        //    merge; PLATFORM: controllers into merged_pad_*, and every key
        //    held let go when the window loses the keyboard.
        i32 native_key = 0;
        bool down = false;
        while (poll_native_key(&native_key, &down)) {
            merged_button_event(&merged, &input, native_key_to_button(native_key), down);
        }
        merged_input_tick(&merged, &input, monotonic_seconds());

        // F11 toggles fullscreen (PLATFORM:) and its count is cleared.
        if (button_pressed(input.buttons[BUTTON_F11])) {
            input.buttons[BUTTON_F11].half_transition_count = 0;
        }

        const f64 now = monotonic_seconds();
        const f64 dt_seconds = now - previous_time; // neither clamped nor smoothed
        previous_time = now;
        running =
            game_update_and_render(game_memory, GAME_MEMORY_SIZE, dt_seconds, &input, &services);

        // 8. PLATFORM: show the frame (swap), unless the game asked to end.
        mix_audio(nullptr, reinterpret_cast<u8*>(mixed), int(sizeof(mixed)));
        frame += 1;
    }
    std::printf("template: %ld frames, %ld render commands\n", frame, commands_submitted);
    return 0;
}
