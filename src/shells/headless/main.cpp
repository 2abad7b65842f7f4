// tethrix-replay, the headless shell: runs the game from a tape and prints
// one line per frame, for tests, bug reports and the determinism checks
// across builds (usage: USAGE below; --version prints its name and version),
// in a directory that holds data/. The tape's format is src/tape/tape.h's,
// the buttons' order of going up and down src/tape/buttons.h's; the lines it
// prints, --last and the exit statuses are written in docs/determinism.md
// ("Running a tape").
//
// Its duties, against the checklist of src/shells/README.md ("A new shell"):
//   does    the game memory, zero-filled and kept to the end; the services
//           table with the real loaders, recording commands and play
//           requests instead of executing them; each frame's seconds from
//           the tape as dt_seconds; the tape's buttons through the key-event
//           rule; the game's false result ends the run; data/ from the
//           working directory
//   lacks   on purpose, so that its output is the frames alone and it runs
//           anywhere: the type-size lines, the render block and
//           renderer_init, the sound device, native keys and controllers,
//           F11 and fullscreen
// One thread.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include "api/game.h"
#include "assets/loaders.h"
#include "files/utf8_names.h"
#include "game/game_frame.h"
#include "game/game_state.h"
#include "game/state_hash.h"
#include "shells/shared/start_directory.h"
#include "tape/buttons.h"
#include "tape/tape.h"

namespace
{

constexpr int EXIT_BAD_TAPE = 2;

#ifndef TETHRIX_VERSION
#error "TETHRIX_VERSION is the project's version, given by headless/CMakeLists.txt"
#endif

const char USAGE[] = "Usage: tethrix-replay [--last] SCRIPT\n"
                     "Run the game headless from SCRIPT and print a line for each frame.\n"
                     "  --last     print only the full run's last lines\n"
                     "  --help     print this help and exit\n"
                     "  --version  print the name and version and exit\n";

// What the services see of the frame being run.
struct replay_t {
    game_state_t* state;
    bool hashes;        // the frame's line is printed: its commands and sounds count
    bool prints_sounds; // each play request gets its line
    u64 hash;
    u32 command_count;
};

replay_t replay; // zero-initialised; the one run of this process

void replay_submit_commands(const render_command_t* commands, i32 count)
{
    if (!replay.hashes) {
        return;
    }
    for (i32 i = 0; i < count; ++i) {
        replay.hash = hash_render_command(replay.hash, replay.state, &commands[i]);
        replay.command_count += 1;
    }
}

void replay_play_sound(const loaded_sound_t* sound)
{
    if (!replay.hashes) {
        return;
    }
    replay.hash = hash_play_request(replay.hash, replay.state, sound);
    if (!replay.prints_sounds) {
        return;
    }
    printf("play %s\n", sound_record_name(sound_record_of(replay.state, sound)));
    fflush(stdout);
}

// The frame's line, from its state and what it submitted.
void frame_line(u32 frame_number, u32 steps, char* line, size_t line_size)
{
    format_frame_line(line, line_size, frame_number, steps, replay.command_count, replay.hash,
                      replay.state);
}

// The frames read but not run yet: with --last the two after the one that
// runs, so that the tape's last two frames are known before they run.
struct lookahead_t {
    tape_frame_t frames[3];
    u32 count;
    bool script_ended;
};

// Reads until `wanted` frames wait, or the tape has ended; false after a
// refusal (printed by the reader).
bool read_ahead(tape_reader_t* reader, lookahead_t* ahead, u32 wanted)
{
    while (!ahead->script_ended && ahead->count < wanted) {
        const tape_read_t got = tape_read_frame(reader, &ahead->frames[ahead->count]);
        if (got == TAPE_REFUSED) {
            return false;
        }
        if (got == TAPE_END) {
            ahead->script_ended = true;
        } else {
            ahead->count += 1;
        }
    }
    return true;
}

// Reads the options; false after a usage error (printed), with *status.
bool read_arguments(int argc, char** argv, bool* last_only, const char** path, int* status)
{
    *status = EXIT_BAD_TAPE;
    bool options_end = false;
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        if (!options_end && strcmp(argument, "--") == 0) {
            options_end = true;
        } else if (!options_end && strcmp(argument, "--last") == 0) {
            *last_only = true;
        } else if (!options_end && strcmp(argument, "--help") == 0) {
            fputs(USAGE, stdout);
            *status = 0;
            return false;
        } else if (!options_end && strcmp(argument, "--version") == 0) {
            printf("tethrix-replay %s\n", TETHRIX_VERSION);
            *status = 0;
            return false;
        } else if (!options_end && argument[0] == '-' && argument[1] != '\0') {
            char quoted[QUOTE_TEXT_SIZE];
            quote_text(argument, strlen(argument), quoted, sizeof(quoted));
            fprintf(stderr, "tethrix-replay: unrecognized option '%s'\n", quoted);
            fputs("Try 'tethrix-replay --help' for more information.\n", stderr);
            return false;
        } else if (*path == nullptr) {
            *path = argument;
        } else {
            fputs("tethrix-replay: one SCRIPT only\n", stderr);
            fputs("Try 'tethrix-replay --help' for more information.\n", stderr);
            return false;
        }
    }
    if (*path == nullptr) {
        fputs("tethrix-replay: no SCRIPT given\n", stderr);
        fputs("Try 'tethrix-replay --help' for more information.\n", stderr);
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
#ifdef _WIN32
    // The lines end in '\n' alone, as on every other system, so that the
    // builds' outputs compare byte for byte.
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    utf8_command_line(&argc, &argv);
    bool last_only = false;
    const char* path = nullptr;
    int status = 0;
    if (!read_arguments(argc, argv, &last_only, &path, &status)) {
        return status;
    }
    // One reader for the run, with its buffer: kept until exit. The installed
    // command starts it in the data directory: a relative name is meant from
    // where that command was started.
    static tape_reader_t reader;
    if (!tape_reader_open(&reader, "tethrix-replay", path_from_start_directory(path))) {
        return EXIT_BAD_TAPE;
    }
    static lookahead_t ahead;
    const u32 FRAMES_KNOWN = last_only ? 3 : 1; // the frame to run and those read after it
    if (!read_ahead(&reader, &ahead, 1)) {
        return EXIT_BAD_TAPE;
    }
    // Standard output is a stream of whole lines; without --last each frame's
    // lines are flushed as they come, for a reader that follows them.
    static char output_buffer[65536];
    setvbuf(stdout, output_buffer, _IOFBF, sizeof(output_buffer));

    void* memory = calloc(1, GAME_MEMORY_SIZE);
    if (!memory) {
        fprintf(stderr, "tethrix-replay: cannot allocate the game memory\n");
        return 1;
    }
    replay.state = (game_state_t*)memory;
    platform_api_t services = {replay_submit_commands, replay_play_sound, load_image, load_sound};
    game_input_t input;
    memset(&input, 0, sizeof(input));
    u32 held = 0;

    // With --last, the line of the frame before the tape's last one: the
    // full run ends with it when the game asks to end at the last frame.
    static char before_last_line[FRAME_LINE_SIZE];
    before_last_line[0] = '\0';
    static char line[FRAME_LINE_SIZE];
    u32 frame_number = 0;
    for (;;) {
        // A bad line of a pipe, checked as it runs, ends the run where it
        // stands: the frames before it have been printed.
        if (!read_ahead(&reader, &ahead, FRAMES_KNOWN)) {
            fflush(stdout);
            return EXIT_BAD_TAPE;
        }
        if (ahead.count == 0) {
            break;
        }
        const tape_frame_t frame = ahead.frames[0];
        const bool final_frame = ahead.script_ended && ahead.count == 1;
        const bool before_final = ahead.script_ended && ahead.count == 2;
        ahead.count -= 1;
        memmove(&ahead.frames[0], &ahead.frames[1], ahead.count * sizeof(ahead.frames[0]));
        frame_number += 1;
        apply_held_buttons(&input, held, frame.held);
        held = frame.held;

        game_state_t* state = replay.state;
        // The game runs steps only in play, and no key of the frame changes
        // the mode before the steps would run.
        u32 steps = state->mode == MODE_PLAYING
                        ? steps_in_frame(state->step_accumulator, frame.dt_seconds)
                        : 0;
        // With --last only the tape's last two frames hash their commands
        // and their state: nothing else of the frames before is printed.
        replay.hashes = !last_only || final_frame || before_final;
        replay.prints_sounds = !last_only;
        replay.hash = FNV_OFFSET_BASIS;
        replay.command_count = 0;
        bool keep_going =
            game_update_and_render(memory, GAME_MEMORY_SIZE, frame.dt_seconds, &input, &services);
        if (!keep_going) {
            // The game's end prints no line of its frame.
            if (last_only && !final_frame) {
                printf("quit at frame %u, before the end of the script\n", frame_number);
            } else {
                fputs(before_last_line, stdout);
                puts("quit");
            }
            fflush(stdout);
            return 0;
        }
        if (replay.hashes) {
            frame_line(frame_number, steps, line, sizeof(line));
        }
        if (!last_only) {
            fputs(line, stdout);
            fflush(stdout);
        } else if (before_final) {
            memcpy(before_last_line, line, sizeof(line));
        } else if (final_frame) {
            fputs(line, stdout);
        }
    }
    fflush(stdout);
    return 0;
}
