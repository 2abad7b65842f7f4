// One pass of the frame loop and the event table (see shell_loop.h). Every
// outside call goes through the seams, so the tests can run passes against
// scripted events, a scripted clock and a recording game entry. Main thread.
#include "platform/shell_loop.h"

f64 shell_monotonic_seconds(const shell_seams_t* seams)
{
    struct timespec now = {};
    seams->read_clock(CLOCK_MONOTONIC, &now);
    return f64(now.tv_sec) + f64(now.tv_nsec) / 1000000000.0;
}

void shell_start_clock(shell_t* shell, const shell_seams_t* seams)
{
    const f64 FIRST_FRAME_SECONDS = 0.016666666666666666; // seconds, 1/60
    shell->previous_time = shell_monotonic_seconds(seams) - FIRST_FRAME_SECONDS;
}

bool shell_handle_event(shell_t* shell, const shell_seams_t* seams, const SDL_Event* event)
{
    switch (event->type) {
    case SDL_QUIT:
        return false;
    case SDL_WINDOWEVENT:
        if (event->window.event == SDL_WINDOWEVENT_RESIZED) {
            // The event's own size fields are not used: the window is asked.
            int width = 0;
            int height = 0;
            seams->get_window_size(shell->window, &width, &height);
            seams->renderer_init(shell->render_block, width, height);
        }
        return true;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        apply_key_event(&shell->input, i32(event->key.keysym.sym), event->type == SDL_KEYDOWN);
        return true;
    default:
        return true;
    }
}

// F11 pressed since the last toggle: switch to desktop fullscreen or back.
// A failed switch keeps is_fullscreen, so the next press tries the same way.
static void toggle_fullscreen(shell_t* shell, const shell_seams_t* seams)
{
    button_state_t* f11 = &shell->input.buttons[BUTTON_F11];
    if (!button_pressed(*f11)) {
        return;
    }
    if (shell->is_fullscreen) {
        if (seams->set_fullscreen(shell->window, 0) == 0) {
            shell->is_fullscreen = false;
        }
    } else {
        if (seams->set_fullscreen(shell->window, SDL_WINDOW_FULLSCREEN_DESKTOP) == 0) {
            shell->is_fullscreen = true;
        }
    }
    f11->half_transition_count = 0;
}

shell_pass_result_t shell_run_pass(shell_t* shell, const shell_seams_t* seams)
{
    SDL_Event event;
    while (seams->poll_event(&event)) {
        if (!shell_handle_event(shell, seams, &event)) {
            return SHELL_QUIT;
        }
    }

    toggle_fullscreen(shell, seams);

    f64 now = shell_monotonic_seconds(seams);
    f64 dt_seconds = now - shell->previous_time;

    if (!seams->game_update(shell->game_memory, shell->game_memory_size, dt_seconds, &shell->input,
                            &shell->services)) {
        seams->delete_context(shell->context);
        return SHELL_STOP;
    }

    seams->swap_window(shell->window);
    shell->previous_time = now;
    return SHELL_CONTINUE;
}
