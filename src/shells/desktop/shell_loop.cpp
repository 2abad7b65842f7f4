// One pass of the frame loop and the event table (see shell_loop.h). Every
// outside call goes through the seams, so the tests can run passes against
// scripted events, a scripted clock and a recording game entry. Main thread.
#include "shells/desktop/shell_loop.h"

#include "api/game.h"
#include "render/segment_font.h"
#include "shells/desktop/sdl_keys.h"
#include "tape/buttons.h"

#include <errno.h>
#include <math.h>
#include <stdio.h>
#include <string.h>

f64 shell_monotonic_seconds(const shell_seams_t* seams)
{
    struct timespec now = {};
    seams->read_clock(CLOCK_MONOTONIC, &now);
    return f64(now.tv_sec) + f64(now.tv_nsec) / 1000000000.0;
}

void shell_start_clock(shell_t* shell, const shell_seams_t* seams)
{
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

// Sleeps until `deadline` (s, monotonic clock).
static void sleep_until_seconds(const shell_seams_t* seams, f64 deadline)
{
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

// Sleeps until the first frame boundary (pace_origin + k frame_seconds) after
// `now`. A frame that overran a boundary waits for the following one, so the
// frames stay on the display's beat instead of drifting by the lateness.
static void sleep_to_next_boundary(const shell_t* shell, const shell_seams_t* seams, f64 now)
{
    const f64 frames = floor((now - shell->pace_origin) / shell->frame_seconds) + 1.0;
    sleep_until_seconds(seams, shell->pace_origin + frames * shell->frame_seconds);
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
    // Recording and playing hand the game the merged state once per frame.
    game_input_t* input = shell_takes_events(shell) ? &shell->input : nullptr;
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
        merged_button_event(&shell->merged, input, button_for_sdl_key(event->key.keysym.sym),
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

bool shell_takes_events(const shell_t* shell)
{
    return shell->recorder == nullptr && shell->player == nullptr;
}

// The line over the last frame of a tape that has been shown to its end, or
// that stopped at a bad line.
static void draw_tape_end(shell_t* shell)
{
    const char* TAPE_END_TEXT = "end of the tape - escape to leave";
    const f32 TEXT_SCALE = 0.02f;      // screen units
    const f32 TEXT_ADVANCE = 0.03f;    // screen units per character
    const f32 TEXT_THICKNESS = 0.005f; // screen units
    const f32 TEXT_Y = -0.5f;          // screen units, near the bottom edge
    const color_t WHITE = {1.0f, 1.0f, 1.0f, 1.0f};
    const tape_player_t* player = shell->player;
    char bad_line_text[64];
    const char* text = TAPE_END_TEXT;
    if (player->refused) {
        snprintf(bad_line_text, sizeof(bad_line_text), "bad tape line %llu - escape to leave",
                 (unsigned long long)player->bad_line);
        text = bad_line_text;
    }
    const f32 width = f32(strlen(text)) * TEXT_ADVANCE;
    draw_segment_text(&shell->services, text, -0.5f * width, TEXT_Y, TEXT_ADVANCE, TEXT_SCALE,
                      TEXT_SCALE, WHITE, TEXT_THICKNESS);
}

// Escape held, or Back and Start held long enough, while a tape plays: the
// play ends.
static bool play_asked_to_end(shell_t* shell, f64 now)
{
    merged_input_tick(&shell->merged, nullptr, now);
    return (merged_held(&shell->merged) & button_bit(BUTTON_ESCAPE)) != 0;
}

// Waits until `deadline` (s, monotonic clock), however far off the tape puts
// it, in sleeps of at most PLAY_WAIT_SLICE_SECONDS with the events drained
// after each: closing the window (or SIGTERM, which SDL turns into the same
// event) and Escape end the play within one slice. SHELL_CONTINUE once the
// deadline has come.
static shell_pass_result_t wait_for_frame_time(shell_t* shell, const shell_seams_t* seams,
                                               f64 deadline)
{
    // The sleep's deadline is cut to whole nanoseconds: a clock reading that
    // close counts as the deadline.
    const f64 CLOCK_STEP_SECONDS = 2e-9; // s
    for (;;) {
        const f64 now = shell_monotonic_seconds(seams);
        if (play_asked_to_end(shell, now)) {
            seams->delete_context(shell->context);
            return SHELL_STOP;
        }
        if (now + CLOCK_STEP_SECONDS >= deadline) {
            return SHELL_CONTINUE;
        }
        sleep_until_seconds(seams, deadline - now > PLAY_WAIT_SLICE_SECONDS
                                       ? now + PLAY_WAIT_SLICE_SECONDS
                                       : deadline);
        SDL_Event event;
        while (seams->poll_event(&event)) {
            if (!shell_handle_event(shell, seams, &event)) {
                return SHELL_QUIT;
            }
        }
    }
}

// A pass while a tape plays: the keyboard and the controllers only end it
// (Escape, or Back and Start held); the game runs the tape's next frame, read
// from the tape now, with the tape's frame time, and is shown when the tape
// says. After the last frame (or a line that turned out bad, named on
// standard error and on screen) the picture stays, with a line saying so: the
// game is drawn again with no time passing and nothing held.
static shell_pass_result_t run_play_pass(shell_t* shell, const shell_seams_t* seams, f64 now)
{
    tape_player_t* player = shell->player;
    if (play_asked_to_end(shell, now)) {
        seams->delete_context(shell->context);
        return SHELL_STOP;
    }

    f64 dt_seconds = 0.0;
    tape_frame_t frame = {};
    const tape_read_t got = player->ended || player->reader == nullptr
                                ? TAPE_END
                                : tape_read_frame(player->reader, &frame);
    if (got == TAPE_REFUSED && !player->ended) {
        // Named on standard error by the reader; shown on screen below.
        player->refused = true;
        player->bad_line = player->reader->line_number;
    }
    const bool has_frame = got == TAPE_FRAME;
    if (has_frame) {
        if (player->next_frame == 0) {
            player->origin = now;
        } else {
            player->tape_seconds += frame.dt_seconds;
        }
        player->next_frame += 1;
        apply_held_buttons(&shell->input, shell->applied_held, frame.held);
        shell->applied_held = frame.held;
        dt_seconds = frame.dt_seconds;
        player->next_deadline = player->origin + player->tape_seconds;
    } else {
        if (!player->ended) {
            player->ended = true;
            player->next_deadline = now;
            if (player->reader != nullptr) {
                tape_reader_close(player->reader);
            }
        }
        shell->input = {};
        shell->applied_held = 0;
        player->next_deadline += shell->frame_seconds > 0.0 ? shell->frame_seconds : 1.0 / 60.0;
    }

    const bool keep_going = seams->game_update(shell->game_memory, shell->game_memory_size,
                                               dt_seconds, &shell->input, &shell->services);
    if (!keep_going) {
        // The run on the tape quit here: its last frame stays on screen.
        player->ended = true;
        if (player->reader != nullptr) {
            tape_reader_close(player->reader);
        }
        return SHELL_CONTINUE;
    }
    if (player->ended) {
        draw_tape_end(shell);
    }
    const shell_pass_result_t waited = wait_for_frame_time(shell, seams, player->next_deadline);
    if (waited != SHELL_CONTINUE) {
        return waited;
    }
    seams->swap_window(shell->window);
    shell->previous_time = now;
    return SHELL_CONTINUE;
}

shell_pass_result_t shell_run_pass(shell_t* shell, const shell_seams_t* seams)
{
    SDL_Event event;
    while (seams->poll_event(&event)) {
        if (!shell_handle_event(shell, seams, &event)) {
            return SHELL_QUIT;
        }
    }

    if (shell->player != nullptr) {
        return run_play_pass(shell, seams, shell_monotonic_seconds(seams));
    }

    const bool recording = shell->recorder != nullptr;
    if (!recording) {
        toggle_fullscreen(shell, seams);
    }

    f64 now = shell_monotonic_seconds(seams);
    f64 dt_seconds = now - shell->previous_time;
    watch_frame_time(shell, dt_seconds);
    merged_input_tick(&shell->merged, recording ? nullptr : &shell->input, now);

    if (recording) {
        // The game sees what the tape will say: the buttons held as the frame
        // starts, changed by the rule that tethrix-replay applies.
        const u32 held = merged_held(&shell->merged);
        apply_held_buttons(&shell->input, shell->applied_held, held);
        shell->applied_held = held;
        toggle_fullscreen(shell, seams);
    }

    const bool keep_going = seams->game_update(shell->game_memory, shell->game_memory_size,
                                               dt_seconds, &shell->input, &shell->services);
    if (recording) {
        tape_record_frame(shell->recorder, dt_seconds, shell->applied_held);
    }
    if (!keep_going) {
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
