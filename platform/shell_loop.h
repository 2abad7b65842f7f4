// The frame loop of the tethrix program, one pass at a time, over a small
// table of seams: the SDL calls it makes (event source, fullscreen switch,
// buffer swap, window size, context deletion), the clock, the renderer's
// re-initialisation and the game's entry. The program fills the seams with
// SDL, the renderer and the game (shell_real_seams in shell_startup.h); the
// tests fill them with doubles. Main thread only. shell_t is owned by the
// caller; the blocks it points to are owned by the program for the whole run.
#pragma once

#include "platform/input.h"
#include "platform/platform_api.h"
#include "platform/types.h"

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
    platform_api_t services;
    bool is_fullscreen;
    f64 previous_time; // seconds, monotonic clock, taken for the previous game call
};

constexpr u64 RENDER_BLOCK_SIZE = 8ull * 1024 * 1024; // bytes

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

// Handles one event; returns false for SDL_QUIT (stop draining, end the process).
bool shell_handle_event(shell_t* shell, const shell_seams_t* seams, const SDL_Event* event);

// One pass: drain the events, act on F11, measure dt, call the game, swap.
shell_pass_result_t shell_run_pass(shell_t* shell, const shell_seams_t* seams);
