// Start-up of the tethrix program and the real seams of its loop (see
// shell_startup.h). Main thread, once.
#include "shells/desktop/shell_startup.h"

#include "api/game.h"
#include "api/type_sizes.h"
#include "assets/loaders.h"
#include "audio/mixer.h"
#include "render/gl_functions.h"
#include "render/renderer.h"
#include "shells/desktop/data_folder.h"
#include "shells/desktop/player_messages.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifdef _WIN32
#include <cassert>
#include <cerrno>

// mingw's clock_nanosleep returns at once for an absolute deadline, which
// would leave the frames unpaced: relative sleeps until the clock has passed
// the deadline instead. The loop asks only for absolute deadlines.
static int sleep_until_deadline(clockid_t clock, int flags, const struct timespec* deadline,
                                struct timespec*)
{
    assert(flags == TIMER_ABSTIME && "the frame loop sleeps until absolute deadlines only");
    (void)flags;
    const i64 NANOSECONDS_PER_SECOND = 1000000000;
    for (;;) {
        struct timespec now = {};
        if (clock_gettime(clock, &now) != 0) {
            return errno;
        }
        const i64 left = (i64(deadline->tv_sec) - i64(now.tv_sec)) * NANOSECONDS_PER_SECOND +
                         (i64(deadline->tv_nsec) - i64(now.tv_nsec)); // ns
        if (left <= 0) {
            return 0;
        }
        const struct timespec step = {time_t(left / NANOSECONDS_PER_SECOND),
                                      long(left % NANOSECONDS_PER_SECOND)};
        nanosleep(&step, nullptr);
    }
}
#endif

static i32 open_controller(i32 device_index)
{
    const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(device_index);
    if (id < 0) {
        return -1;
    }
    if (SDL_GameControllerFromInstanceID(id) != nullptr) {
        return id;
    }
    return SDL_GameControllerOpen(device_index) != nullptr ? id : -1;
}

static void close_controller(i32 instance_id)
{
    SDL_GameController* controller = SDL_GameControllerFromInstanceID(instance_id);
    if (controller != nullptr) {
        SDL_GameControllerClose(controller);
    }
}

shell_seams_t shell_real_seams()
{
    shell_seams_t seams = {};
    seams.poll_event = SDL_PollEvent;
    seams.set_fullscreen = SDL_SetWindowFullscreen;
    seams.swap_window = SDL_GL_SwapWindow;
    seams.get_window_size = SDL_GetWindowSize;
    seams.delete_context = SDL_GL_DeleteContext;
    seams.read_clock = clock_gettime;
#ifdef _WIN32
    seams.sleep_until = sleep_until_deadline;
#else
    seams.sleep_until = clock_nanosleep;
#endif
    seams.open_controller = open_controller;
    seams.close_controller = close_controller;
    seams.renderer_init = renderer_init;
    seams.game_update = game_update_and_render;
    return seams;
}

// The audio device the mixer plays on; 0 (no device) until it is opened.
static SDL_AudioDeviceID audio_device = 0;

// The device stream the mixer fills (audio/mixer.h): 48 kHz, 16-bit stereo,
// 2048-frame buffers. No change to that is allowed: where the driver wants
// another format (WASAPI grants 32-bit float), rate, channel count or buffer
// size, SDL converts the mixer's stream instead of handing the mixer a buffer
// it would fill with noise. A device that cannot be opened leaves the game
// silent, not stopped.
static void open_audio()
{
    SDL_AudioSpec desired = {};
    desired.freq = AUDIO_FREQUENCY;
    desired.format = AUDIO_S16LSB;
    desired.channels = AUDIO_CHANNELS;
    desired.samples = AUDIO_BUFFER_FRAMES;
    desired.callback = mix_audio;
    desired.userdata = nullptr;
    SDL_AudioSpec obtained = {};
    const int NO_CHANGES_ALLOWED = 0; // SDL_AUDIO_ALLOW_* flags
    audio_device = SDL_OpenAudioDevice(nullptr, 0, &desired, &obtained, NO_CHANGES_ALLOWED);
    if (audio_device == 0) {
        fprintf(stderr, "Failed to open audio: %s\n", SDL_GetError());
    } else if (obtained.format != desired.format) {
        fprintf(stderr, "We didn't get i16 audio format.\n");
    }
    // Unpaused even after a failed open: device 0 names no device, and SDL
    // then does nothing.
    SDL_PauseAudioDevice(audio_device, 0);
}

// Has the mixer fade out a sound that still plays, and waits for that buffer.
static void fade_out_playing_sound()
{
    if (SDL_GetAudioDeviceStatus(audio_device) != SDL_AUDIO_PLAYING || !fade_out_voices()) {
        return;
    }
    // The next callback comes within one buffer (AUDIO_BUFFER_FRAMES; its
    // length is in audio/mixer.h); a device that is later than this is left
    // as it is.
    const u64 FADE_WAIT_MS = 46; // ms
    const u32 POLL_MS = 1;       // ms
    const u32 HAND_OVER_MS = 1;  // ms, for SDL's audio thread to pass the faded buffer on
    u64 start = SDL_GetTicks64();
    while (!voices_faded_out()) {
        if (SDL_GetTicks64() - start >= FADE_WAIT_MS) {
            return;
        }
        SDL_Delay(POLL_MS);
    }
    SDL_Delay(HAND_OVER_MS);
}

void shell_fade_out_audio()
{
    fade_out_playing_sound();
#ifdef _WIN32
    // Under wine with a sound server behind it, a process that ended with its
    // device open now and then crashed in wine's teardown after its last
    // frame (SIGSEGV instead of status 0): closing the device first ends
    // SDL's audio thread and the driver's stream. Device 0 is no device.
    SDL_CloseAudioDevice(audio_device);
#endif
}

// A swap interval that was set is no promise that the swaps wait (wine's
// return at once): a few swaps of a black window tell. The first ones may
// only fill the display's queue of buffers; the ones after that take a whole
// refresh each when they wait, and a fraction of one when they do not.
static bool swaps_wait_for_display(const shell_t* shell, const shell_seams_t* seams)
{
    const i32 PROBE_SWAPS = 6;     // swaps
    const i32 QUEUED_SWAPS = 3;    // swaps, not judged
    const f64 WAITING_SHARE = 0.5; // of one refresh, the least a waiting swap takes
    f64 before = shell_monotonic_seconds(seams);
    f64 shortest = 1.0; // s
    for (i32 i = 0; i < PROBE_SWAPS; ++i) {
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        seams->swap_window(shell->window);
        const f64 now = shell_monotonic_seconds(seams);
        if (i >= QUEUED_SWAPS && now - before < shortest) {
            shortest = now - before;
        }
        before = now;
    }
    return shortest >= WAITING_SHARE * shell->frame_seconds;
}

// A block of `size` bytes, zero-filled, kept to the end of the run; null
// after one line saying which block could not be had.
static void* allocate_block(u64 size, const char* name)
{
    void* block = calloc(1, size_t(size));
    if (block == nullptr) {
        say_fatal("Could not allocate the %llu-byte %s", (unsigned long long)size, name);
    }
    return block;
}

bool shell_startup(shell_t* shell, const shell_seams_t* seams)
{
    // Console diagnostics appear as they are printed, also through a pipe.
    setvbuf(stdout, nullptr, _IOLBF, 0);
    print_type_sizes();

    // Video and audio come up apart, so that a sound driver that is missing
    // or not running never takes the display down with it. Brought up
    // together, a failed audio driver makes SDL close the display connection
    // that video had just opened; an X server whose only client that was
    // (Xvfb under xvfb-run) then resets, and the next connection, made during
    // the reset, can be refused: the start was blamed on the display. Without
    // audio the game plays silently: the device's open then fails with its
    // own message, as with no sound card.
    if (SDL_Init(0) != 0 || SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        say_fatal("Could not initialise SDL: %s", SDL_GetError());
        return false;
    }
    SDL_InitSubSystem(SDL_INIT_AUDIO);
    // Controllers are welcome but not needed: without the subsystem the
    // keyboard alone plays. SDL reports the ones already plugged in as
    // arrivals in the first event drain.
    SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);

    // With no display SDL falls back to a video driver that shows nothing;
    // the game would then run unseen, with no window to stop it from.
    const char* video_driver = SDL_GetCurrentVideoDriver();
    if (video_driver == nullptr || strcmp(video_driver, "offscreen") == 0 ||
        strcmp(video_driver, "dummy") == 0) {
        say_fatal("Could not initialise SDL: no display to show the window on (only the '%s' "
                  "video driver)",
                  video_driver != nullptr ? video_driver : "none");
        return false;
    }

    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 5);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 5);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 5);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 5);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);

    const int WINDOW_WIDTH = 1280; // pixels
    const int WINDOW_HEIGHT = 720; // pixels
    shell->window = SDL_CreateWindow("Tethrix", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                     WINDOW_WIDTH, WINDOW_HEIGHT,
                                     SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE);
    if (shell->window == nullptr) {
        say_fatal("Could not create the window: %s", SDL_GetError());
        return false;
    }

    shell->context = SDL_GL_CreateContext(shell->window);
    if (shell->context == nullptr) {
        say_fatal("Could not create the OpenGL context: %s", SDL_GetError());
        return false;
    }
    const char* missing_function = nullptr;
    if (!gl_load_functions(SDL_GL_GetProcAddress, &missing_function)) {
        say_fatal("Could not find the OpenGL 2.0 function %s in the driver", missing_function);
        return false;
    }
    // Fails where there is no vertical sync; the loop then paces itself to
    // the display's refresh from the first frame, as it does when the swaps
    // are seen not to wait (swaps_wait_for_display, and later frame times).
    const bool swap_interval_set = SDL_GL_SetSwapInterval(1) == 0;

    shell->render_block = allocate_block(RENDER_BLOCK_SIZE, "render block");
    if (shell->render_block == nullptr) {
        return false;
    }
    int width = 0;
    int height = 0;
    seams->get_window_size(shell->window, &width, &height);
    seams->renderer_init(shell->render_block, width, height);

    open_audio();

    shell->input = {};

    shell->game_memory_size = GAME_MEMORY_SIZE;
    shell->game_memory = allocate_block(GAME_MEMORY_SIZE, "game memory");
    if (shell->game_memory == nullptr) {
        return false;
    }

    shell->services.submit_commands = renderer_execute;
    shell->services.play_sound = play_sound;
    // The loaders of assets/loaders.h, in the data folder found at start.
    shell->services.load_image = load_image_from_data_folder;
    shell->services.load_sound = load_sound_from_data_folder;

    shell->is_fullscreen = false;
    SDL_DisplayMode display_mode = {};
    const i32 refresh_hz =
        SDL_GetWindowDisplayMode(shell->window, &display_mode) == 0 ? display_mode.refresh_rate : 0;
    shell_set_pacing(shell, refresh_hz, !swap_interval_set);
    if (swap_interval_set && !swaps_wait_for_display(shell, seams)) {
        shell_set_pacing(shell, refresh_hz, true);
    }
    shell_start_clock(shell, seams);
    return true;
}
