// One pass of the frame loop and the event table (see shell_loop.h). Every
// outside call goes through the seams, so the tests can run passes against
// scripted events, a scripted clock and a recording game entry. Main thread.
#include "desktop/shell_loop.h"

#include <errno.h>
#include <math.h>

f64 shell_monotonic_seconds(const shell_seams_t* seams)
{
    struct timespec now = {};
    seams->read_clock(CLOCK_MONOTONIC, &now);
    return f64(now.tv_sec) + f64(now.tv_nsec) / 1000000000.0;
}

void shell_start_clock(shell_t* shell, const shell_seams_t* seams)
{
    const f64 FIRST_FRAME_SECONDS = 0.016666666666666666; // seconds, 1/60
    const f64 now = shell_monotonic_seconds(seams);
    shell->previous_time = now - FIRST_FRAME_SECONDS;
    shell->pace_origin = now;
}

void shell_set_pacing(shell_t* shell, i32 refresh_hz, bool pace_from_start)
{
    const f64 UNKNOWN_REFRESH_HZ = 60.0; // Hz, when the display does not say
    shell->frame_seconds = 1.0 / (refresh_hz > 0 ? f64(refresh_hz) : UNKNOWN_REFRESH_HZ);
    shell->pace_frames = pace_from_start;
    shell->short_frames = 0;
}

// Frames that come faster than the display refreshes, one after another for
// long enough, mean the swap does not wait: from then on the loop paces.
static void watch_frame_time(shell_t* shell, f64 dt_seconds)
{
    if (shell->pace_frames || !(shell->frame_seconds > 0.0)) {
        return;
    }
    const f64 SHORT_FRAME_SHARE = 0.75; // of one refresh
    if (dt_seconds < SHORT_FRAME_SHARE * shell->frame_seconds) {
        shell->short_frames += 1;
    } else {
        shell->short_frames = 0;
    }
    if (shell->short_frames >= SHORT_FRAMES_TO_PACE) {
        shell->pace_frames = true;
    }
}

// Sleeps until the first frame boundary (pace_origin + k frame_seconds) after
// `now`. A frame that overran a boundary waits for the following one, so the
// frames stay on the display's beat instead of drifting by the lateness.
static void sleep_to_next_boundary(const shell_t* shell, const shell_seams_t* seams, f64 now)
{
    const f64 frames = floor((now - shell->pace_origin) / shell->frame_seconds) + 1.0;
    const f64 deadline = shell->pace_origin + frames * shell->frame_seconds;
    struct timespec until = {};
    const f64 whole = floor(deadline);
    until.tv_sec = time_t(whole);
    until.tv_nsec = long((deadline - whole) * 1000000000.0);
    if (until.tv_nsec > 999999999) {
        until.tv_nsec = 999999999;
    }
    // A signal ends the sleep early; the absolute deadline makes retrying exact.
    while (seams->sleep_until(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
    }
}

// SDL's controller buttons as the merge knows them; -1 for the ones that
// drive nothing (the shoulders, the sticks' clicks, the guide button).
static i32 pad_control_for(u8 sdl_button)
{
    switch (sdl_button) {
    case SDL_CONTROLLER_BUTTON_A:
        return PAD_SOUTH;
    case SDL_CONTROLLER_BUTTON_B:
        return PAD_EAST;
    case SDL_CONTROLLER_BUTTON_X:
        return PAD_WEST;
    case SDL_CONTROLLER_BUTTON_Y:
        return PAD_NORTH;
    case SDL_CONTROLLER_BUTTON_BACK:
        return PAD_BACK;
    case SDL_CONTROLLER_BUTTON_START:
        return PAD_START;
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
        return PAD_DPAD_UP;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
        return PAD_DPAD_DOWN;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
        return PAD_DPAD_LEFT;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
        return PAD_DPAD_RIGHT;
    default:
        return -1;
    }
}

static void add_controller(shell_t* shell, const shell_seams_t* seams, i32 device_index)
{
    const i32 id = seams->open_controller(device_index);
    if (id >= 0 && !merged_pad_added(&shell->merged, id)) {
        seams->close_controller(id);
    }
}

bool shell_handle_event(shell_t* shell, const shell_seams_t* seams, const SDL_Event* event)
{
    game_input_t* input = &shell->input;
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
        merged_key_event(&shell->merged, input, i32(event->key.keysym.sym),
                         event->type == SDL_KEYDOWN);
        return true;
    case SDL_CONTROLLERDEVICEADDED:
        add_controller(shell, seams, event->cdevice.which);
        return true;
    case SDL_CONTROLLERDEVICEREMOVED:
        // Whatever it still held goes up: no button stays stuck.
        merged_pad_removed(&shell->merged, input, event->cdevice.which);
        seams->close_controller(event->cdevice.which);
        return true;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
        merged_pad_control(&shell->merged, input, event->cbutton.which,
                           pad_control_for(event->cbutton.button),
                           event->type == SDL_CONTROLLERBUTTONDOWN);
        return true;
    case SDL_CONTROLLERAXISMOTION:
        if (event->caxis.axis == SDL_CONTROLLER_AXIS_LEFTX) {
            merged_pad_axis(&shell->merged, input, event->caxis.which, PAD_STICK_X,
                            event->caxis.value);
        } else if (event->caxis.axis == SDL_CONTROLLER_AXIS_LEFTY) {
            merged_pad_axis(&shell->merged, input, event->caxis.which, PAD_STICK_Y,
                            event->caxis.value);
        }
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
    watch_frame_time(shell, dt_seconds);
    merged_input_tick(&shell->merged, &shell->input, now);

    if (!seams->game_update(shell->game_memory, shell->game_memory_size, dt_seconds, &shell->input,
                            &shell->services)) {
        seams->delete_context(shell->context);
        return SHELL_STOP;
    }

    seams->swap_window(shell->window);
    shell->previous_time = now;
    if (shell->pace_frames && shell->frame_seconds > 0.0) {
        sleep_to_next_boundary(shell, seams, now);
    }
    return SHELL_CONTINUE;
}
