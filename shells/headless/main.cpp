// tethrix-replay: runs the game headless from a script of frames and prints
// one line per frame, for tests, bug reports and determinism checks across
// builds. Usage: tethrix-replay SCRIPT, in a directory that holds data/.
//
// SCRIPT has one frame a line, "DT KEYS" (tape/script.h): DT the frame's
// seconds (a decimal number, 0 to 86400), KEYS "-" or the comma-separated
// names of the buttons held during the frame (left right up down z x s a
// escape f1 ... f12). Blank lines and lines starting with '#' are skipped. A
// malformed line stops the run before any frame, naming its line number, with
// exit status 2.
//
// Before each frame the buttons no longer held go up, then the newly held ones
// go down, each in button order, through the key-event rule on the buttons
// (tape/buttons.h), as a shell delivers them.
// After each frame it prints
//   frame N mode M entities E health H x X y Y steps S commands C hash HASH
// and before that line a "play jump" / "play pickup_heart" for every sound the
// frame started. When the game asks to end (Escape) it prints "quit" and exits
// with 0; the game's own exits keep their status. It uses the real image and
// sound loaders but no display, no OpenGL and no audio device. One thread;
// the game memory block is allocated once and kept until exit.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include "game/game.h"
#include "game/game_frame.h"
#include "game/game_state.h"
#include "services/loaders.h"
#include "shells/headless/state_hash.h"
#include "tape/buttons.h"
#include "tape/script.h"
#include "tape/start_directory.h"

namespace
{

constexpr int EXIT_BAD_SCRIPT = 2;

// What the services see of the frame being run.
struct replay_t {
    game_state_t* state;
    u64 hash;
    u32 command_count;
};

replay_t replay; // zero-initialised; the one run of this process

void replay_submit_commands(const render_command_t* commands, i32 count)
{
    for (i32 i = 0; i < count; ++i) {
        replay.hash = hash_render_command(replay.hash, replay.state, &commands[i]);
        replay.command_count += 1;
    }
}

void replay_play_sound(const loaded_sound_t* sound)
{
    replay.hash = hash_play_request(replay.hash, replay.state, sound);
    printf("play %s\n", sound_record_name(sound_record_of(replay.state, sound)));
    fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
#ifdef _WIN32
    // The lines end in '\n' alone, as on every other system, so that the
    // builds' outputs compare byte for byte.
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    if (argc != 2) {
        fprintf(stderr, "usage: tethrix-replay SCRIPT\n");
        return EXIT_BAD_SCRIPT;
    }
    std::vector<script_frame_t> frames;
    // The installed command starts it in the data directory: a relative
    // name is meant from where that command was started.
    if (!read_script("tethrix-replay", path_from_start_directory(argv[1]), &frames)) {
        return EXIT_BAD_SCRIPT;
    }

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

    u32 frame_number = 0;
    for (const script_frame_t& frame : frames) {
        frame_number += 1;
        apply_held_buttons(&input, held, frame.held);
        held = frame.held;

        game_state_t* state = replay.state;
        // The game runs steps only in play, and no key of the frame changes
        // the mode before the steps would run.
        u32 steps = state->mode == MODE_PLAYING
                        ? steps_in_frame(state->step_accumulator, frame.dt_seconds)
                        : 0;
        replay.hash = FNV_OFFSET_BASIS;
        replay.command_count = 0;
        bool keep_going =
            game_update_and_render(memory, GAME_MEMORY_SIZE, frame.dt_seconds, &input, &services);
        if (!keep_going) {
            puts("quit");
            fflush(stdout);
            return 0;
        }
        u64 hash = hash_game_state(replay.hash, state);
        const entity_t* player = &state->entities[0];
        printf("frame %u mode %d entities %u health %u x %.9g y %.9g steps %u commands %u hash "
               "%016llx\n",
               frame_number, state->mode, state->entity_count, (u32)player->player.health,
               (f64)player->position.x, (f64)player->position.y, steps, replay.command_count,
               (unsigned long long)hash);
        fflush(stdout);
    }
    return 0;
}
