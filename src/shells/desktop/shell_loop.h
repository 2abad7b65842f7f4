// The frame loop of the tethrix program, one pass at a time, over a small
// table of seams: the SDL calls it makes (event source, fullscreen switch,
// buffer swap, window size, context deletion, opening and closing game
// controllers), the clock, the renderer's
// re-initialisation, the game's entry and the sleep that paces frames when the
// buffer swap does not wait for the display. The program fills the seams with
// SDL, the renderer and the game (shell_real_seams in shell_startup.h); the
// tests fill them with doubles. Main thread only. shell_t is owned by the
// caller; the blocks it points to are owned by the program for the whole run.
#pragma once

#include "api/input.h"
#include "api/platform_api.h"
#include "api/types.h"
#include "input/merged_input.h"
#include "shells/desktop/tape_deck.h"

#include <SDL2/SDL.h>
#include <time.h>

typedef bool game_update_fn(void* memory, u64 memory_size, f64 dt_seconds, game_input_t* input,
                            platform_api_t* services);
typedef void renderer_init_fn(void* block, i32 width, i32 height);

struct shell_seams_t {
    int (*poll_event)(SDL_Event* event);                                  // SDL_PollEvent
    int (*set_fullscreen)(SDL_Window* window, u32 flags);                 // SDL_SetWindowFullscreen
    void (*swap_window)(SDL_Window* window);                              // SDL_GL_SwapWindow
    void (*get_window_size)(SDL_Window* window, int* width, int* height); // SDL_GetWindowSize
    void (*delete_context)(SDL_GLContext context);                        // SDL_GL_DeleteContext
    int (*read_clock)(clockid_t clock, struct timespec* time);            // clock_gettime
    int (*sleep_until)(clockid_t clock, int flags, const struct timespec* deadline,
                       struct timespec* remaining); // clock_nanosleep
    // Opens the controller at an SDL device index and returns its instance
    // id, or -1; one already open is not opened again.
    i32 (*open_controller)(i32 device_index);
    void (*close_controller)(i32 instance_id); // closes it when it is open
    renderer_init_fn* renderer_init;
    game_update_fn* game_update;
};

// The process entry's state, alive for the whole run.
struct shell_t {
    SDL_Window* window;
    SDL_GLContext context;
    void* render_block;   // RENDER_BLOCK_SIZE bytes, zero-filled
    void* game_memory;    // game_memory_size bytes, zero-filled
    u64 game_memory_size; // bytes
    game_input_t input;
    merged_input_t merged; // the keyboard and the controllers behind `input`
    // Input tapes: at most one of the two, null when not in use (see tape.h).
    tape_recorder_t* recorder; // every frame's time and held buttons are recorded
    tape_player_t* player;     // the game's input comes from this tape
    u32 applied_held;          // what the game was last given, while recording or playing
    platform_api_t services;
    bool is_fullscreen;
    f64 previous_time; // seconds, monotonic clock, taken for the previous game call
    // Frame pacing, for displays whose buffer swap returns at once.
    f64 frame_seconds; // s, one refresh of the window's display; 0: never pace
    f64 pace_origin;   // s, monotonic clock: a frame boundary (the clock's start)
    bool pace_frames;  // the loop sleeps to the next frame boundary after each swap
    i32 short_frames;  // consecutive frames shorter than the swap would allow
};

// What one pass of the loop ended with.
enum shell_pass_result_t : i32 {
    SHELL_CONTINUE = 0, // frame shown; run the next pass
    SHELL_STOP,         // the game asked to stop: context deleted, nothing swapped
    SHELL_QUIT,         // the window was closed: exit with status 0 at once
};

// The monotonic clock in seconds: whole seconds plus nanoseconds / 1e9.
f64 shell_monotonic_seconds(const shell_seams_t* seams);

// Last start-up step: sets previous_time one 1/60 s frame before now, so the
// first game call receives a little more than one fixed step.
void shell_start_clock(shell_t* shell, const shell_seams_t* seams);

// Sets the display's refresh rate (Hz; 0 or less when unknown, taken as 60)
// and whether every frame is paced from the start, as when the swap interval
// could not be set. Otherwise pacing starts once SHORT_FRAMES_TO_PACE frames in
// a row take less than 3/4 of a refresh: more than a display with vertical sync
// can show, so the swaps do not wait for it.
void shell_set_pacing(shell_t* shell, i32 refresh_hz, bool pace_from_start);

constexpr i32 SHORT_FRAMES_TO_PACE = 60; // frames, one second at 60 Hz

// While a tape plays, the longest sleep between two drains of the events, so
// that a long frame on the tape never keeps Escape or closing the window
// waiting.
constexpr f64 PLAY_WAIT_SLICE_SECONDS = 0.05; // s

// True when key and controller events go to the game's input as they come;
// false while recording or playing a tape, which pass it once per frame.
bool shell_takes_events(const shell_t* shell);

// Handles one event; returns false for SDL_QUIT (stop draining, end the process).
bool shell_handle_event(shell_t* shell, const shell_seams_t* seams, const SDL_Event* event);

// One pass: drain the events, act on F11, measure dt, call the game, swap,
// and when pacing, sleep until the next frame boundary after this pass's clock
// reading (an absolute deadline, so the sleeps do not drift). dt_seconds stays
// the measured time between game calls. While recording, the buttons held as
// the frame starts go to the game (then F11 is acted on) and the frame is
// recorded after the game call; while playing, the pass runs the tape's next
// frame instead, and F11 does nothing; the wait for the frame's time drains
// the events at least every PLAY_WAIT_SLICE_SECONDS, and ends the pass at
// once (SHELL_STOP after Escape, SHELL_QUIT after closing the window) when
// they say so.
shell_pass_result_t shell_run_pass(shell_t* shell, const shell_seams_t* seams);
