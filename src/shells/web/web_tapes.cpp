// Recording and watching tapes in the page (see web_tapes.h).
#include "shells/web/web_tapes.h"

#include <emscripten/emscripten.h>

#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include "api/game.h"
#include "game/game_frame.h"
#include "game/game_state.h"
#include "game/state_hash.h"
#include "render/segment_font.h"
#include "tape/buttons.h"
#include "tape/tape.h"
#include "tape/tape_header.h"

namespace
{

#ifndef TETHRIX_VERSION
#error "TETHRIX_VERSION is the project's version, given by web/CMakeLists.txt"
#endif
constexpr const char* RECORDER = "tethrix " TETHRIX_VERSION " in the browser";
constexpr const char* RECORDING_PATH = "/recording.tape"; // in the memory file system
constexpr const char* TAPE_DIRECTORY = "/tapes";          // where the page writes tapes to play
constexpr size_t TAPE_NAME_BYTES = 1024;                  // bytes of a tape's name, with its NUL
constexpr i32 PLAY_FRAMES_PER_PASS = 8; // tape frames one animation frame may catch up
constexpr f64 PLAY_EARLY_SECONDS =
    0.008; // s, half a 60 Hz refresh: a frame due that soon shows now
constexpr size_t LAST_LINES_SIZE = FRAME_LINE_SIZE + 64; // bytes, the frame line and "quit"

struct recorder_t {
    FILE* file; // null when not recording
    u64 frames;
};

struct player_t {
    bool playing;         // a tape is shown, or its end
    bool ended;           // every frame was shown, or the run on the tape quit
    bool quit;            // the run on the tape quit: the game is not called again
    bool started;         // the first frame was shown, at `origin`
    f64 origin;           // s, monotonic clock: when the first frame was shown
    f64 tape_seconds;     // s, the tape's time of the frame shown last
    u32 frames_played;    // frames of the tape shown so far
    tape_frame_t current; // the frame to show next
    bool has_next;        // `next` holds the frame after it
    tape_frame_t next;
    bool has_after_next; // `after_next` holds the frame after `next`
    tape_frame_t after_next;
    // The hash of what the tape's last two frames submit, as tethrix-replay
    // --last makes it: only those frames hash.
    bool hashing;
    u64 hash;
    u32 command_count;
    char before_last_line[FRAME_LINE_SIZE]; // the line of the frame before the last
    char last_lines[LAST_LINES_SIZE];
};

const web_tape_host_t* host = nullptr;
recorder_t recorder;
player_t player;
tape_reader_t reader; // the tape being shown, with its buffer
platform_api_t tape_services;

EM_JS(void, page_tape_ended, (), {
    if (Module.tethrixTapeEnded) {
        Module.tethrixTapeEnded();
    }
});

game_state_t* game_state()
{
    return static_cast<game_state_t*>(host->game_memory);
}

// The services of a frame from the tape: as the shell's, and the last frame
// hashed on the way.
void hash_submit_commands(const render_command_t* commands, i32 count)
{
    if (player.hashing) {
        for (i32 i = 0; i < count; ++i) {
            player.hash = hash_render_command(player.hash, game_state(), &commands[i]);
            player.command_count += 1;
        }
    }
    host->services->submit_commands(commands, count);
}

void hash_play_sound(const loaded_sound_t* sound)
{
    if (player.hashing) {
        player.hash = hash_play_request(player.hash, game_state(), sound);
    }
    host->services->play_sound(sound);
}

void stop_recording()
{
    if (recorder.file != nullptr) {
        fclose(recorder.file);
        recorder.file = nullptr;
    }
}

// The line over the last frame of a tape shown to its end, where the
// desktop's tethrix --play writes it.
void draw_tape_end()
{
    const char* TAPE_END_TEXT = "end of the tape - escape to leave";
    const f32 TEXT_SCALE = 0.02f;      // screen units
    const f32 TEXT_ADVANCE = 0.03f;    // screen units per character
    const f32 TEXT_THICKNESS = 0.005f; // screen units
    const f32 TEXT_Y = -0.5f;          // screen units, near the bottom edge
    const color_t WHITE = {1.0f, 1.0f, 1.0f, 1.0f};
    const f32 width = f32(strlen(TAPE_END_TEXT)) * TEXT_ADVANCE;
    draw_segment_text(host->services, TAPE_END_TEXT, -0.5f * width, TEXT_Y, TEXT_ADVANCE,
                      TEXT_SCALE, TEXT_SCALE, WHITE, TEXT_THICKNESS);
}

void end_tape()
{
    player.ended = true;
    tape_reader_close(&reader);
    page_tape_ended();
}

// Shows the tape's next frame; false when the tape has nothing more to show.
bool show_next_frame()
{
    const tape_frame_t frame = player.current;
    const bool final_frame = !player.has_next;
    const bool before_final = player.has_next && !player.has_after_next;
    const u32 frame_number = player.frames_played + 1;
    apply_held_buttons(host->input, *host->applied_held, frame.held);
    *host->applied_held = frame.held;

    game_state_t* state = game_state();
    // As tethrix-replay counts them: steps run only in play.
    const u32 steps =
        state->mode == MODE_PLAYING ? steps_in_frame(state->step_accumulator, frame.dt_seconds) : 0;
    player.hashing = final_frame || before_final;
    player.hash = FNV_OFFSET_BASIS;
    player.command_count = 0;
    const bool going = game_update_and_render(host->game_memory, GAME_MEMORY_SIZE, frame.dt_seconds,
                                              host->input, &tape_services);
    player.hashing = false;
    player.frames_played = frame_number;
    if (!going) {
        // The run on the tape quit here: its last picture stays. The game's
        // end prints no line of its frame: the full run ends with the line
        // of the frame before it, then quit.
        if (final_frame) {
            snprintf(player.last_lines, sizeof(player.last_lines), "%squit\n",
                     player.before_last_line);
        } else {
            snprintf(player.last_lines, sizeof(player.last_lines),
                     "quit at frame %u, before the end of the script\n", frame_number);
        }
        player.quit = true;
        end_tape();
        return false;
    }
    if (final_frame) {
        format_frame_line(player.last_lines, sizeof(player.last_lines), frame_number, steps,
                          player.command_count, player.hash, state);
        draw_tape_end();
        end_tape();
        return false;
    }
    if (before_final) {
        format_frame_line(player.before_last_line, sizeof(player.before_last_line), frame_number,
                          steps, player.command_count, player.hash, state);
    }
    player.current = player.next;
    player.next = player.after_next;
    player.has_next = player.has_after_next;
    player.has_after_next =
        player.has_next && tape_read_frame(&reader, &player.after_next) == TAPE_FRAME;
    return true;
}

// Opens the tape `name` of the tape directory, checked whole; false after
// printing why it cannot be shown. The reader is opened from inside the
// directory, so that its messages name the tape as the page gave it.
bool open_tape(const char* name)
{
    if (strlen(name) >= TAPE_NAME_BYTES) {
        fprintf(stderr, "tethrix: the tape's name is longer than %u bytes\n",
                unsigned(TAPE_NAME_BYTES - 1));
        return false;
    }
    tape_reader_close(&reader);
    static char name_kept[TAPE_NAME_BYTES]; // the reader's messages name it for the whole play
    strcpy(name_kept, name);
    char directory[TAPE_NAME_BYTES];
    if (getcwd(directory, sizeof(directory)) == nullptr || chdir(TAPE_DIRECTORY) != 0) {
        fprintf(stderr, "tethrix: cannot open '%s': %s\n", name, strerror(errno));
        return false;
    }
    const bool opened = tape_reader_open(&reader, "tethrix", name_kept);
    if (chdir(directory) != 0) {
        fprintf(stderr, "tethrix: cannot go back to '%s': %s\n", directory, strerror(errno));
    }
    return opened;
}

} // namespace

void web_tapes_attach(const web_tape_host_t* attached)
{
    host = attached;
    tape_services = *host->services;
    tape_services.submit_commands = hash_submit_commands;
    tape_services.play_sound = hash_play_sound;
}

void web_tapes_record_frame(f64 dt_seconds, u32 held)
{
    if (recorder.file == nullptr) {
        return;
    }
    errno = 0;
    if (write_tape_frame_seconds(recorder.file, dt_seconds, held) < 0 ||
        fflush(recorder.file) != 0) {
        fprintf(stderr, "tethrix: cannot write the tape: %s; recording stopped, the game goes on\n",
                strerror(errno != 0 ? errno : EIO));
        stop_recording();
        return;
    }
    recorder.frames += 1;
}

bool web_tapes_playing()
{
    return player.playing;
}

void web_tapes_play_pass(f64 now)
{
    if (player.ended) {
        if (!player.quit) {
            // The last picture again, no time passing and nothing held.
            *host->input = {};
            *host->applied_held = 0;
            game_update_and_render(host->game_memory, GAME_MEMORY_SIZE, 0.0, host->input,
                                   host->services);
            draw_tape_end();
        }
        return;
    }
    if (!player.started) {
        player.started = true;
        player.origin = now;
        show_next_frame();
        return;
    }
    for (i32 shown = 0; shown < PLAY_FRAMES_PER_PASS; ++shown) {
        const f64 due = player.origin + player.tape_seconds + player.current.dt_seconds;
        if (due > now + PLAY_EARLY_SECONDS) {
            return;
        }
        player.tape_seconds += player.current.dt_seconds;
        if (!show_next_frame()) {
            return;
        }
    }
}

void web_tapes_stop_playing()
{
    tape_reader_close(&reader);
    player.playing = false;
}

// For the page's "Record": a fresh run, recorded from its first frame on
// (a tape already recorded is replaced). Returns 1, or 0 after printing why
// the tape cannot be written.
extern "C" EMSCRIPTEN_KEEPALIVE i32 web_tape_record()
{
    if (player.playing) {
        return 0;
    }
    stop_recording();
    recorder = {};
    recorder.file = fopen(RECORDING_PATH, "w");
    if (recorder.file == nullptr) {
        fprintf(stderr, "tethrix: cannot create the tape: %s\n", strerror(errno));
        return 0;
    }
    if (write_tape_first_line(recorder.file, RECORDER) < 0 || fflush(recorder.file) != 0) {
        fprintf(stderr, "tethrix: cannot write the tape: %s\n", strerror(errno));
        stop_recording();
        return 0;
    }
    host->restart_game();
    return 1;
}

// For the page: where the recording is, and its frames so far (0: nothing to save).
extern "C" EMSCRIPTEN_KEEPALIVE const char* web_tape_recording_path()
{
    return RECORDING_PATH;
}

extern "C" EMSCRIPTEN_KEEPALIVE u32 web_tape_recorded_frames()
{
    return u32(recorder.frames);
}

// For the page: shows the tape that it wrote as NAME under /tapes in the
// memory file system (NAME relative, as the player gave or chose it).
// Returns 1 when it plays, or 0 after printing the reason on standard error
// (the running game then goes on).
extern "C" EMSCRIPTEN_KEEPALIVE i32 web_tape_play(const char* name)
{
    if (!open_tape(name)) {
        return 0;
    }
    stop_recording();
    player = {};
    player.playing = true;
    // Opened and checked: it holds a first frame.
    if (tape_read_frame(&reader, &player.current) != TAPE_FRAME) {
        player.playing = false;
        return 0;
    }
    player.has_next = tape_read_frame(&reader, &player.next) == TAPE_FRAME;
    player.has_after_next =
        player.has_next && tape_read_frame(&reader, &player.after_next) == TAPE_FRAME;
    host->restart_game();
    return 1;
}

// For the page: what tethrix-replay --last prints for the tape being shown,
// once its last frame was shown (or the run on it quit); "" before.
extern "C" EMSCRIPTEN_KEEPALIVE const char* web_tape_last_lines()
{
    return player.ended ? player.last_lines : "";
}
