// The browser shell of tethrix, on Emscripten's HTML5 API: the desktop
// shell's duties done with a WebGL 1 context on the page's canvas "#canvas",
// the browser's keyboard events, the Gamepad API and its animation frames
// (emscripten_set_main_loop). The page's side is page.js (Module.tethrix*
// hooks); what each shell has is the table of src/shells/README.md.
//
// Its duties, against the checklist of src/shells/README.md ("A new shell"):
//   does    the type-size lines, both blocks, renderer_init whenever the
//           canvas's drawing buffer changes size (its size on the page times
//           the device pixel ratio, checked every frame), the mixer's
//           format, the services table, the early clock, DOM keys
//           (dom_keys.h) and standard-mapping pads (dom_pads.h) into the
//           merge, let go on blur and when a pad goes away, the clock
//           started again when a hidden page returns, F11, the game's false
//           result, data/ (written into the module's file system by the
//           page); and the touch controls, one more pad, and the tapes
//           (web_tapes.h)
//   lacks   a sound device of its own before the player's first key press,
//           click or touch (browsers allow none): until then the game plays
//           silently and what it plays is dropped; a command line
//
// As each frame starts the game is handed the buttons that the merge holds
// then, changed through the key-event rule as tethrix-replay changes them
// (apply_held_buttons), so that a tape of the frames says exactly what the
// game got, whether it is recorded or not. While a tape is shown, the keys,
// the controllers and the touch controls only leave it (Escape, or Back and
// Start held), which ends the game as its own Escape does.
//
// Sound: the real mixer runs on the page's one thread, ahead of the output.
// The page's audio worklet (page.js, sound-worklet.js) plays from a queue
// of its own on the browser's audio thread; the page hands it what
// web_sound_feed mixed (sound_ahead.h): a lead of SOUND_LEAD_FRAMES past what
// the worklet has played, so that a busy page thread does not stop the
// sound, and a clip that the game starts sounds a margin past the worklet's
// position, not behind the lead. Where the browser has no audio worklet, a
// ScriptProcessorNode calls web_mix_audio for each 2048-frame buffer
// instead. What the game plays before the sound starts is dropped after
// each frame, not kept to sound all at once (web_sound_started).
//
// The page asks whether the title screen shows (web_title_showing, for its
// own "Tap to start") and pauses the frames while its help covers the
// picture (web_set_paused); the clock then starts again as after a hidden
// page.
//
// F11 toggles the Fullscreen API (page.js: on the element that holds the
// canvas and the page's messages) inside the key's own event, the only place
// browsers grant it. A lost WebGL context ends the game like Escape, since
// the pictures would have to be uploaded again.
//
// WebGL errors: every error query is a blocking round trip to the GPU
// process, so the shell asks (renderer_check_frame, after the game's call)
// on the first CHECKED_FIRST_FRAMES frames, where start-up uploads
// everything, then once every CHECK_INTERVAL_SECONDS; an error stays
// flagged until it is asked for, so none is missed, only reported later.
// The renderer's per-call checks come on once that has seen an error.
//
// Everything runs on the browser's main thread; the two blocks are kept for
// the life of the page.
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "api/game.h"
#include "api/input.h"
#include "api/platform_api.h"
#include "api/type_sizes.h"
#include "assets/loaders.h"
#include "audio/mixer.h"
#include "game/game_state.h"
#include "render/renderer.h"
#include "shells/web/dom_keys.h"
#include "shells/web/dom_pads.h"
#include "shells/web/sound_ahead.h"
#include "shells/web/web_tapes.h"
#include "tape/buttons.h"

namespace
{

constexpr const char* CANVAS = "#canvas";
constexpr int PAD_ENTRIES = 64;          // buttons and axes an EmscriptenGamepadEvent holds at most
constexpr i32 CHECKED_FIRST_FRAMES = 10; // frames whose WebGL errors are asked for, from the first
constexpr f64 CHECK_INTERVAL_SECONDS = 1.0; // s between two error queries after those
// Mixed past what the worklet has played: more than the page's thread may
// stall (a long frame, a collection, a busy machine: with 250 ms the
// worklet ran dry through 100 ms stalls on a loaded machine); a new clip starts
// SOUND_START_MARGIN_FRAMES past it, time for the frames to reach the worklet.
constexpr i32 SOUND_LEAD_FRAMES = 24000;        // frames, 500 ms at 48 kHz
constexpr i32 SOUND_START_MARGIN_FRAMES = 1024; // frames, 21 ms at 48 kHz

struct web_shell_t {
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context;
    void* render_block; // RENDER_BLOCK_SIZE bytes, zero-filled
    void* game_memory;  // GAME_MEMORY_SIZE bytes, zero-filled
    game_input_t input;
    merged_input_t merged; // the keyboard and the controllers behind `input`
    u32 applied_held;      // the merged buttons last applied to `input`
    u32 pads_sampled;      // bit i: the pad of Gamepad index i was in the last sample
    platform_api_t services;
    f64 previous_time; // seconds, monotonic clock, taken for the previous game call
    i32 canvas_width;  // pixels of the drawing buffer last handed to renderer_init
    i32 canvas_height;
    bool running;                       // until the game ends or the context is lost
    bool sound_started;                 // the page's audio calls the mixer
    i16 mixed[AUDIO_BUFFER_FRAMES * 2]; // the mixer's last buffer, left and right
    u32 frames_run;                     // game calls so far, counted up to CHECKED_FIRST_FRAMES
    f64 checked_time;                   // seconds, monotonic clock, of the last error query
    sound_ahead_t ahead;                // the stream mixed for the page's audio worklet
};

web_shell_t shell; // zero-initialised; the page's one game

// The page's parts of the shell (page.js).
EM_JS(void, page_game_ended, (), { Module.tethrixGameEnded(); });
EM_JS(void, page_context_lost, (), { Module.tethrixContextLost(); });
EM_JS(void, page_no_webgl, (), { Module.tethrixNoWebGL(); });
EM_JS(void, page_toggle_fullscreen, (), { Module.tethrixToggleFullscreen(); });
EM_JS(void, page_tape_left, (), { Module.tethrixTapeLeft(); });
EM_JS(void, page_sound_frame, (), { Module.tethrixSoundFrame(); });

f64 monotonic_seconds()
{
    struct timespec now = {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return f64(now.tv_sec) + f64(now.tv_nsec) / 1000000000.0;
}

// The canvas's drawing buffer follows its size on the page in device pixels;
// a change re-initialises the renderer with what the buffer really got.
void fit_canvas()
{
    f64 css_width = 0.0;
    f64 css_height = 0.0;
    emscripten_get_element_css_size(CANVAS, &css_width, &css_height);
    const f64 ratio = emscripten_get_device_pixel_ratio();
    const i32 width = i32(css_width * ratio + 0.5);
    const i32 height = i32(css_height * ratio + 0.5);
    if (width == shell.canvas_width && height == shell.canvas_height) {
        return;
    }
    shell.canvas_width = width;
    shell.canvas_height = height;
    emscripten_set_canvas_element_size(CANVAS, width, height);
    int buffer_width = 0;
    int buffer_height = 0;
    emscripten_webgl_get_drawing_buffer_size(shell.context, &buffer_width, &buffer_height);
    renderer_init(shell.render_block, buffer_width, buffer_height);
}

// A pad of the standard mapping that the merge follows (or now takes on).
bool follow_pad(const EmscriptenGamepadEvent* pad)
{
    return pad->connected && pad->index >= 0 && pad->index < DOM_PAD_SLOTS &&
           strcmp(pad->mapping, "standard") == 0 && merged_pad_added(&shell.merged, pad->index);
}

// Every pad's state as the frame starts; pads no longer there let go.
void sample_pads()
{
    u32 seen = 0;
    if (emscripten_sample_gamepad_data() == EMSCRIPTEN_RESULT_SUCCESS) {
        const int count = emscripten_get_num_gamepads();
        for (int index = 0; index < count && index < DOM_PAD_SLOTS; ++index) {
            EmscriptenGamepadEvent pad;
            if (emscripten_get_gamepad_status(index, &pad) != EMSCRIPTEN_RESULT_SUCCESS ||
                !follow_pad(&pad)) {
                continue;
            }
            const int buttons = pad.numButtons < PAD_ENTRIES ? pad.numButtons : PAD_ENTRIES;
            const int axes = pad.numAxes < PAD_ENTRIES ? pad.numAxes : PAD_ENTRIES;
            bool pressed[PAD_ENTRIES];
            for (int button = 0; button < buttons; ++button) {
                pressed[button] = pad.digitalButton[button] != 0;
            }
            dom_pad_feed(&shell.merged, nullptr, pad.index, pressed, buttons, pad.axis, axes);
            seen |= 1u << pad.index;
        }
    }
    dom_pads_release_missing(&shell.merged, nullptr, shell.pads_sampled, seen);
    shell.pads_sampled = seen;
}

void stop(void)
{
    shell.running = false;
    emscripten_cancel_main_loop();
}

// Escape (or Back and Start held) while a tape is shown: the page leaves it,
// and the game ends as after its own Escape.
void leave_tape()
{
    web_tapes_stop_playing();
    stop();
    emscripten_webgl_destroy_context(shell.context);
    fade_out_voices();
    page_tape_left();
}

// After the game's call: what it played goes to the page's audio at once,
// or is dropped while there is none.
void hand_over_sound()
{
    if (!shell.sound_started) {
        // No audio calls the mixer yet: nothing waits to start at once.
        reset_voices();
    } else {
        // What the frame started goes to the worklet now, not at its next call.
        page_sound_frame();
    }
}

// After the game's call, on the first frames and then once a second.
void check_errors(f64 now)
{
    if (shell.frames_run < u32(CHECKED_FIRST_FRAMES) ||
        now - shell.checked_time >= CHECK_INTERVAL_SECONDS) {
        renderer_check_frame();
        shell.checked_time = now;
    }
    if (shell.frames_run < u32(CHECKED_FIRST_FRAMES)) {
        ++shell.frames_run;
    }
}

void run_frame()
{
    if (!shell.running) {
        return;
    }
    // A context is lost at once, its event comes later: no frame meanwhile.
    if (emscripten_is_webgl_context_lost(shell.context)) {
        stop();
        page_context_lost();
        return;
    }
    fit_canvas();
    const f64 now = monotonic_seconds();
    const f64 dt_seconds = now - shell.previous_time;
    sample_pads();
    merged_input_tick(&shell.merged, nullptr, now);
    const u32 held = merged_held(&shell.merged);
    if (web_tapes_playing()) {
        // The keys and the controllers only leave the tape.
        if ((held & button_bit(BUTTON_ESCAPE)) != 0) {
            leave_tape();
            return;
        }
        web_tapes_play_pass(now);
        hand_over_sound();
        check_errors(now);
        shell.previous_time = now;
        return;
    }
    // The game is handed the buttons held as the frame starts, changed by the
    // rule that tethrix-replay applies: what a tape of the frame says.
    apply_held_buttons(&shell.input, shell.applied_held, held);
    shell.applied_held = held;
    // F11 is the page's (on_key toggles fullscreen in the key's own event).
    button_state_t* f11 = &shell.input.buttons[BUTTON_F11];
    if (button_pressed(*f11)) {
        f11->half_transition_count = 0;
    }
    const bool going = game_update_and_render(shell.game_memory, GAME_MEMORY_SIZE, dt_seconds,
                                              &shell.input, &shell.services);
    web_tapes_record_frame(dt_seconds, held);
    hand_over_sound();
    if (!going) {
        stop();
        emscripten_webgl_destroy_context(shell.context);
        // A sound still playing fades out in the next buffer, not mid-wave.
        fade_out_voices();
        page_game_ended();
        return;
    }
    check_errors(now);
    shell.previous_time = now;
}

// A fresh game, as at start-up, for a tape recorded or shown from the game's
// first frame: the game memory zeroed (the game sets itself up again on its
// next call), nothing held, no sound playing, the clock started anew.
void restart_game()
{
    // The voices point into the game memory: they go first, and what the
    // worklet has queued of them with them.
    reset_voices();
    sound_ahead_cut(&shell.ahead);
    memset(shell.game_memory, 0, size_t(GAME_MEMORY_SIZE));
    shell.input = {};
    shell.applied_held = 0;
    shell.previous_time = monotonic_seconds() - FIRST_FRAME_SECONDS;
}

EM_BOOL on_key(int event_type, const EmscriptenKeyboardEvent* event, void*)
{
    const i32 button = dom_key_button(event->key);
    if (button < 0) {
        return EM_FALSE; // not a key of the game: the page keeps it (Tab, Enter, ...)
    }
    if (!shell.running) {
        return EM_TRUE;
    }
    // The merge follows the key at once; the game gets the change as its
    // next frame starts.
    const bool f11_was_held = (merged_held(&shell.merged) & button_bit(BUTTON_F11)) != 0;
    merged_button_event(&shell.merged, nullptr, button, event_type == EMSCRIPTEN_EVENT_KEYDOWN);
    const bool f11_held = (merged_held(&shell.merged) & button_bit(BUTTON_F11)) != 0;
    if (f11_held && !f11_was_held && !web_tapes_playing()) {
        page_toggle_fullscreen();
    }
    // Handled: arrows do not scroll, F5 does not reload, F11 is ours.
    return EM_TRUE;
}

// Keys held when the page loses the keyboard never send their key-up: they
// go up now, through the rule, as SDL does when its window loses focus.
// What a controller holds stays held.
EM_BOOL on_blur(int, const EmscriptenFocusEvent*, void*)
{
    for (i32 button = 0; button < BUTTON_COUNT; ++button) {
        merged_button_event(&shell.merged, nullptr, button, false);
    }
    return EM_FALSE;
}

// Followed from now on; the next sample without it lets it go.
EM_BOOL on_pad_connected(int, const EmscriptenGamepadEvent* pad, void*)
{
    if (follow_pad(pad)) {
        shell.pads_sampled |= 1u << pad->index;
    }
    return EM_FALSE;
}

// Whatever the pad still held goes up: no button stays stuck.
EM_BOOL on_pad_disconnected(int, const EmscriptenGamepadEvent* pad, void*)
{
    if (pad->index >= 0 && pad->index < DOM_PAD_SLOTS) {
        merged_pad_removed(&shell.merged, nullptr, pad->index);
        shell.pads_sampled &= ~(1u << pad->index);
    }
    return EM_FALSE;
}

// Browsers give a hidden page no animation frames; the time it stayed hidden
// is not played all at once on its return, which would be a blind burst of
// play: the clock starts again as at start-up.
EM_BOOL on_visibility(int, const EmscriptenVisibilityChangeEvent* event, void*)
{
    if (!event->hidden) {
        shell.previous_time = monotonic_seconds() - FIRST_FRAME_SECONDS;
    }
    return EM_FALSE;
}

EM_BOOL on_context_lost(int, const void*, void*)
{
    if (shell.running) {
        stop();
        page_context_lost();
    }
    return EM_FALSE;
}

// ---------------------------------------------------------------- touch

// The page's on-screen controls are one controller of the merge, under an id
// no Gamepad index takes. Their order is page.js's: Left, Right, Up, Down,
// Jump, Hook, Reel.
constexpr i32 TOUCH_PAD_ID = DOM_PAD_SLOTS;
constexpr i32 TOUCH_CONTROLS[] = {PAD_DPAD_LEFT, PAD_DPAD_RIGHT, PAD_DPAD_UP, PAD_DPAD_DOWN,
                                  PAD_SOUTH,     PAD_WEST,       PAD_EAST};
constexpr i32 TOUCH_CONTROL_COUNT = i32(sizeof(TOUCH_CONTROLS) / sizeof(TOUCH_CONTROLS[0]));

void touch_control(i32 control, bool down)
{
    if (!shell.running || control < 0 || control >= TOUCH_CONTROL_COUNT ||
        !merged_pad_added(&shell.merged, TOUCH_PAD_ID)) {
        return;
    }
    merged_pad_control(&shell.merged, nullptr, TOUCH_PAD_ID, TOUCH_CONTROLS[control], down);
}

} // namespace

// For page.js: an on-screen control (0 to 6, in the page's order) went down
// (1) or up (0).
extern "C" EMSCRIPTEN_KEEPALIVE void web_touch_control(i32 control, i32 down)
{
    touch_control(control, down != 0);
}

// For page.js: its sound has started (at a gesture) and calls the mixer
// from here on, through web_sound_feed or web_mix_audio.
extern "C" EMSCRIPTEN_KEEPALIVE void web_sound_started()
{
    shell.sound_started = true;
}

// For page.js: the worklet has played `played` frames of the stream (a
// count, whole); mixes ahead (sound_ahead_feed) and returns the frames to
// hand over, web_sound_out_frames() of them, which replace the worklet's
// queue from frame web_sound_out_start() on.
extern "C" EMSCRIPTEN_KEEPALIVE const i16* web_sound_feed(f64 played)
{
    sound_ahead_feed(&shell.ahead, played > 0.0 ? u64(played) : 0, SOUND_START_MARGIN_FRAMES,
                     SOUND_LEAD_FRAMES);
    return shell.ahead.out;
}

// For page.js, after the game has ended: the stream's last frames, faded
// from a margin past `played` on (sound_ahead_end), handed over as
// web_sound_feed's.
extern "C" EMSCRIPTEN_KEEPALIVE const i16* web_sound_end(f64 played)
{
    sound_ahead_end(&shell.ahead, played > 0.0 ? u64(played) : 0, SOUND_START_MARGIN_FRAMES);
    return shell.ahead.out;
}

extern "C" EMSCRIPTEN_KEEPALIVE f64 web_sound_out_start()
{
    return f64(shell.ahead.out_start);
}

extern "C" EMSCRIPTEN_KEEPALIVE i32 web_sound_out_frames()
{
    return shell.ahead.out_frames;
}

// For page.js: fills the mixer's buffer for `frames` (at most 2048) stereo
// frames with the real device callback and returns its address.
extern "C" EMSCRIPTEN_KEEPALIVE const i16* web_mix_audio(i32 frames)
{
    if (frames < 0 || frames > AUDIO_BUFFER_FRAMES) {
        frames = AUDIO_BUFFER_FRAMES;
    }
    mix_audio(nullptr, (u8*)shell.mixed, frames * AUDIO_FRAME_BYTES);
    return shell.mixed;
}

// For page.js: the game stopped by itself (a fatal "Out of objects"), the
// loop must not call it again.
extern "C" EMSCRIPTEN_KEEPALIVE void web_stop_game()
{
    stop();
}

// ---------------------------------------------------------------- the page's view

// For page.js: 1 while the game runs on its title screen (it waits for z).
extern "C" EMSCRIPTEN_KEEPALIVE i32 web_title_showing()
{
    if (!shell.running || shell.game_memory == nullptr) {
        return 0;
    }
    const game_state_t* state = (const game_state_t*)shell.game_memory;
    return state->is_initialized != 0 && state->mode == MODE_TITLE ? 1 : 0;
}

// For page.js: 1 stops the frames (the page's help covers the picture), 0
// lets them go on, the clock starting again as at start-up: the paused time
// is not played at once, as with a hidden page.
extern "C" EMSCRIPTEN_KEEPALIVE void web_set_paused(i32 paused)
{
    if (!shell.running) {
        return;
    }
    if (paused != 0) {
        emscripten_pause_main_loop();
    } else {
        shell.previous_time = monotonic_seconds() - FIRST_FRAME_SECONDS;
        emscripten_resume_main_loop();
    }
}

int main()
{
    print_type_sizes();

    EmscriptenWebGLContextAttributes attributes;
    emscripten_webgl_init_context_attributes(&attributes);
    attributes.alpha = EM_FALSE; // an opaque canvas, as a window is
    attributes.depth = EM_TRUE;
    attributes.stencil = EM_FALSE;
    attributes.antialias = EM_FALSE;
    attributes.majorVersion = 1;
    attributes.minorVersion = 0;
    shell.context = emscripten_webgl_create_context(CANVAS, &attributes);
    if (shell.context <= 0) {
        fprintf(stderr, "Could not create the WebGL context: %d\n", int(shell.context));
        page_no_webgl();
        return 1;
    }
    emscripten_webgl_make_context_current(shell.context);

    shell.render_block = calloc(1, RENDER_BLOCK_SIZE);
    shell.game_memory = calloc(1, size_t(GAME_MEMORY_SIZE));
    if (shell.render_block == nullptr || shell.game_memory == nullptr) {
        fprintf(stderr, "Could not allocate the render block and the game memory\n");
        return 1;
    }
    fit_canvas();

    shell.input = {};
    shell.merged = {};
    shell.services.submit_commands = renderer_execute;
    shell.services.play_sound = play_sound;
    shell.services.load_image = load_image;
    shell.services.load_sound = load_sound;

    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, on_key);
    emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, on_key);
    emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, on_blur);
    emscripten_set_visibilitychange_callback(nullptr, EM_TRUE, on_visibility);
    emscripten_set_webglcontextlost_callback(CANVAS, nullptr, EM_TRUE, on_context_lost);
    // A browser without the Gamepad API refuses these: the game has the keys.
    emscripten_set_gamepadconnected_callback(nullptr, EM_TRUE, on_pad_connected);
    emscripten_set_gamepaddisconnected_callback(nullptr, EM_TRUE, on_pad_disconnected);

    static const web_tape_host_t tape_host = {shell.game_memory, &shell.input, &shell.applied_held,
                                              &shell.services, restart_game};
    web_tapes_attach(&tape_host);

    shell.running = true;
    shell.previous_time = monotonic_seconds() - FIRST_FRAME_SECONDS;
    // On every animation frame from now on; main does not return.
    emscripten_set_main_loop(run_frame, 0, EM_TRUE);
    return 0;
}
