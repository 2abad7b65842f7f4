// tethrix-replay: runs the game headless from a script of frames and prints
// one line per frame, for tests, bug reports and determinism checks across
// builds. Usage: tethrix-replay [--last] SCRIPT, in a directory that holds
// data/; tethrix-replay --version prints its name and version.
//
// SCRIPT has one frame a line, "DT KEYS" (tape/tape.h): DT the frame's
// seconds (a decimal number, 0 to 86400), KEYS "-" or the comma-separated
// names of the buttons held during the frame (left right up down z x s a
// escape f1 ... f12). Blank lines and lines starting with '#' are skipped. A
// malformed line, a line longer than the format allows or a script with no
// frame stops the run before any frame, naming its line number, with exit
// status 2. The script is checked whole first, then read again as it runs,
// a line at a time: the memory used does not grow with its length. (A pipe,
// which cannot be read twice, is checked as it runs: a bad line then ends
// the run where it stands, the frames before it printed, with its line on
// standard error and status 2.)
//
// Before each frame the buttons no longer held go up, then the newly held ones
// go down, each in button order, through the key-event rule on the buttons
// (tape/buttons.h), as a shell delivers them.
// After each frame it prints
//   frame N mode M entities E health H x X y Y steps S commands C hash HASH
// and before that line a "play jump" / "play pickup_heart" for every sound the
// frame started. When the game asks to end (Escape) it prints "quit" and exits
// with 0; the game's own exits keep their status.
//
// With --last it prints only the full run's last lines, for verifying a long
// run quickly: the last frame line that the full run prints, and "quit" after
// it when the game asked to end at the script's last frame (so a tape that the
// game recorded up to Escape ends with the line of the frame before Escape,
// then "quit", exactly as the full run does); when the game asks to end at an
// earlier frame, just "quit at frame N, before the end of the script". Only
// the script's last two frames hash; the frames before them print nothing.
// (The game's own lines, such as a hook hit's, are printed as they come.)
//
// It uses the real image and sound loaders but no display, no OpenGL and no
// audio device. One thread; the game memory block is allocated once and kept
// until exit.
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

constexpr int EXIT_BAD_SCRIPT = 2;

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
// runs, so that the script's last two frames are known before they run.
struct lookahead_t {
    script_frame_t frames[3];
    u32 count;
    bool script_ended;
};

// Reads until `wanted` frames wait, or the script has ended; false after a
// refusal (printed by the reader).
bool read_ahead(script_reader_t* reader, lookahead_t* ahead, u32 wanted)
{
    while (!ahead->script_ended && ahead->count < wanted) {
        const script_read_t got = script_read_frame(reader, &ahead->frames[ahead->count]);
        if (got == SCRIPT_REFUSED) {
            return false;
        }
        if (got == SCRIPT_END) {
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
    *status = EXIT_BAD_SCRIPT;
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
    static script_reader_t reader;
    if (!script_open(&reader, "tethrix-replay", path_from_start_directory(path))) {
        return EXIT_BAD_SCRIPT;
    }
    static lookahead_t ahead;
    const u32 FRAMES_KNOWN = last_only ? 3 : 1; // the frame to run and those read after it
    if (!read_ahead(&reader, &ahead, 1)) {
        return EXIT_BAD_SCRIPT;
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

    // With --last, the line of the frame before the script's last one: the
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
            return EXIT_BAD_SCRIPT;
        }
        if (ahead.count == 0) {
            break;
        }
        const script_frame_t frame = ahead.frames[0];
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
        // With --last only the script's last two frames hash their commands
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
