// tethrix-make-tapes: writes a long random tape for tethrix-replay
// to standard output; the same seed gives the same text.
// Usage: tethrix-make-tapes [--climb] SEED FRAMES
//   SEED    a decimal number (0 to 2^64 - 1)
//   FRAMES  how many frame lines to write (1 to 1000000); the last one
//           presses Escape, so the run ends with "quit".
//   --climb plays the game while writing: each stretch of frames is chosen
//           from 48 random candidates, each run on the game itself, as the
//           one after which the box comes to rest highest (every thirtieth
//           stretch is taken as it comes, falls and deaths included). Random
//           keys alone keep the box in the bottom room; climbing reaches the
//           ledges, the long falls and the deaths higher up. Its tapes
//           follow the game's rules, so they change when the rules do; plain
//           tapes depend on the seed alone.
//
// The frames mix the times a real machine gives and a few it should survive:
// zero, a few microseconds, about one step, several steps, a quarter of a
// second. The keys come in stretches of play, 20 to 60 frames each: random
// presses of every playing key (left right up down z x s a), climbing on the
// rope (throw up, pull, jump), running and jumping, throwing and reeling the
// hook, standing still. F3 (another set of hearts and walkers) and F4 (world
// reset) come now and then, F5 (asset reload) rarely, Escape only in the last
// frame. The first frame holds z so that play starts at once. The text comes
// from integer arithmetic only (a 64-bit SplitMix sequence, frame times in
// whole nanoseconds).
//
// Single-threaded. The game memory of --climb is allocated once at start and
// kept until exit; the game runs on the harness's counting services, which load fixed
// assets and draw nothing. The game prints lines of its own on standard output
// (one per hook hit): with --climb the tape goes out through a stream of
// its own, and the game's standard output is sent to the null device, so
// that nothing but the tape reaches the file.
#include <cerrno>
#include <cinttypes>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#ifdef _WIN32
#include <io.h>
#endif

#include "api/game.h"
#include "game/game_state.h"
#include "harness/service_tables.h"
#include "tape/buttons.h"
#include "tape/tape.h"

namespace
{

constexpr u64 MAX_FRAMES = 1000000;
constexpr u64 NANOSECONDS_PER_SECOND = 1000000000;
constexpr u64 STEP_NANOSECONDS = 16666667; // ns, one 1/60 s step, as a 60 Hz display gives it

constexpr u64 F3_ONE_IN = 900;        // frames; each press adds a set of hearts and walkers
constexpr u64 F4_ONE_IN = 800;        // frames
constexpr u64 F4_CLIMB_ONE_IN = 4000; // frames: a reset undoes a climb
constexpr u64 F5_ONE_IN = 1500;       // frames
constexpr u64 F5_MIN_GAP = 1000;      // frames between two reloads at the least
constexpr u64 F5_FIRST_FRAME = 200;   // frames before the first reload may come

constexpr u64 STRETCH_MIN = 20;          // frames
constexpr u64 STRETCH_MAX = 60;          // frames
constexpr u32 CLIMB_CANDIDATES = 48;     // stretches tried for each one written
constexpr u64 CLIMB_UNCHOSEN_EVERY = 30; // every so many stretches is taken as it comes
constexpr u64 CLIMB_SETTLE_FRAMES = 30;  // idle frames run after a candidate before it is judged

struct rng_t {
    u64 state;
};

u64 next_u64(rng_t* rng)
{
    rng->state += 0x9e3779b97f4a7c15ull;
    u64 z = rng->state;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

// A number in [0, bound); bound > 0. The tiny modulo bias does not matter here.
u64 below(rng_t* rng, u64 bound)
{
    return next_u64(rng) % bound;
}

// A number in [low, high].
u64 between(rng_t* rng, u64 low, u64 high)
{
    return low + below(rng, high - low + 1);
}

// True with a chance of one in `n`.
bool one_in(rng_t* rng, u64 n)
{
    return below(rng, n) == 0;
}

// One frame's time in nanoseconds, drawn from the kinds of frames the game
// meets: the percentages are of all frames.
u64 frame_nanoseconds(rng_t* rng)
{
    u64 kind = below(rng, 100);
    if (kind < 8) {
        return 0; // a repeated timestamp
    }
    if (kind < 16) {
        return between(rng, 1, 200000); // up to 0.2 ms: far shorter than a step
    }
    if (kind < 46) {
        return STEP_NANOSECONDS; // a steady 60 Hz display
    }
    if (kind < 71) {
        return between(rng, STEP_NANOSECONDS - 2000000, STEP_NANOSECONDS + 2000000); // jitter
    }
    if (kind < 84) {
        return between(rng, 2 * STEP_NANOSECONDS, 6 * STEP_NANOSECONDS); // several steps
    }
    if (kind < 88) {
        return NANOSECONDS_PER_SECOND / 4; // a quarter-second stall
    }
    if (kind < 90) {
        return between(rng, 1, NANOSECONDS_PER_SECOND / 4); // any stall up to a quarter second
    }
    return between(rng, 1, 3 * STEP_NANOSECONDS); // anything up to three steps
}

// The buttons that play the game come first in button order: left right up
// down z x s a.
constexpr u32 PLAYING_BUTTON_COUNT = BUTTON_A + 1;

// How often each playing key changes from held to released or back in a
// random stretch (one frame in so many), so that some are held for long runs.
constexpr u64 KEY_TOGGLE_ONE_IN[PLAYING_BUTTON_COUNT] = {25, 20, 30, 35, 9, 12, 40, 60};

u32 bit_if(bool condition, i32 button)
{
    return condition ? button_bit(button) : 0u;
}

enum stretch_kind_t : u32 {
    STRETCH_RANDOM,   // every playing key toggles at random
    STRETCH_CLIMB,    // throw the hook upwards, let it land, pull on the rope, jump
    STRETCH_RUN_JUMP, // run one way and jump again and again
    STRETCH_HOOK,     // throw the hook sideways or down, then reel it in with s
    STRETCH_STAND,    // nothing held
    STRETCH_KIND_COUNT
};

// Chances of the stretches, in per cent, in stretch_kind_t order.
constexpr u64 STRETCH_PERCENT[STRETCH_KIND_COUNT] = {35, 30, 15, 12, 8};

struct frame_t {
    u32 keys; // button_bit() of each button held
    u64 nanoseconds;
};

// What the writing of frames carries from one stretch to the next.
struct writer_t {
    u32 held;      // playing keys of the last frame written
    u64 frame;     // frames written
    u64 last_f5;   // frame of the last F5
    bool any_f5;   // whether F5 came at all
    u64 f4_one_in; // frames, on average, between two F4 presses
};

// The playing keys of frame `f` of a stretch, after the keys `held` of the
// frame before (a key released for one frame is pressed again in the next).
u32 stretch_keys(rng_t* rng, u32 kind, u64 f, u32 side, u64 flight, u32 held)
{
    switch (kind) {
    case STRETCH_RANDOM:
        for (u32 k = 0; k < PLAYING_BUTTON_COUNT; ++k) {
            if (one_in(rng, KEY_TOGGLE_ONE_IN[k])) {
                held ^= button_bit(k);
            }
        }
        return held;
    case STRETCH_CLIMB: {
        bool throwing = f < 2; // x released at f 0, pressed at f 1
        bool flying = f >= 2 && f < 2 + flight;
        bool pulling = !throwing && !flying;
        return bit_if(throwing || one_in(rng, 6), BUTTON_UP) | bit_if(f == 1 || pulling, BUTTON_X) |
               bit_if(pulling && below(rng, 3) != 0, BUTTON_Z) |
               bit_if(!throwing && one_in(rng, 3), side);
    }
    case STRETCH_RUN_JUMP:
        return button_bit(side) |
               bit_if(f % 24 >= 4 && f % 24 < 4 + between(rng, 4, 16), BUTTON_Z) |
               bit_if(one_in(rng, 20), BUTTON_DOWN);
    case STRETCH_HOOK: {
        bool reeling = f >= 2 + flight;
        return bit_if(f < 2 && flight % 3 == 0, BUTTON_DOWN) |
               bit_if(f == 1 || (reeling && one_in(rng, 4)), BUTTON_X) | bit_if(reeling, BUTTON_S) |
               bit_if(f < 2 || one_in(rng, 5), side);
    }
    default:
        return 0;
    }
}

// Makes the next stretch of at most `room` frames from `rng`, after what
// `writer` has written; advances `writer` past it. Returns the frame count.
u64 make_stretch(rng_t* rng, writer_t* writer, u64 total_frames, u64 room, frame_t* frames)
{
    u64 roll = below(rng, 100);
    u32 kind = 0;
    while (kind + 1 < STRETCH_KIND_COUNT && roll >= STRETCH_PERCENT[kind]) {
        roll -= STRETCH_PERCENT[kind];
        kind += 1;
    }
    u64 length = between(rng, STRETCH_MIN, STRETCH_MAX);
    if (length > room) {
        length = room;
    }
    u32 side = one_in(rng, 2) ? BUTTON_LEFT : BUTTON_RIGHT;
    u64 flight = between(rng, 8, 40); // frames the thrown hook flies before the pull or reel

    for (u64 f = 0; f < length; ++f) {
        u64 frame = writer->frame + 1;
        u32 keys = frame == 1 ? button_bit(BUTTON_Z)
                              : stretch_keys(rng, kind, f, side, flight, writer->held);
        writer->held = keys;
        // Function keys are held for one frame: each is one press.
        keys |= bit_if(one_in(rng, F3_ONE_IN), BUTTON_F3);
        keys |= bit_if(one_in(rng, writer->f4_one_in), BUTTON_F4);
        bool f5_allowed =
            frame >= F5_FIRST_FRAME && (!writer->any_f5 || frame - writer->last_f5 >= F5_MIN_GAP);
        if (one_in(rng, F5_ONE_IN) && f5_allowed) {
            keys |= button_bit(BUTTON_F5);
            writer->last_f5 = frame;
            writer->any_f5 = true;
        }
        keys |= bit_if(frame == total_frames, BUTTON_ESCAPE);
        frames[f].keys = keys;
        frames[f].nanoseconds = frame_nanoseconds(rng);
        writer->frame = frame;
    }
    return length;
}

// --- The game, for --climb: the harness's counting services, and the state saved and restored
// in place (its records point at each other inside the block).

struct game_run_t {
    void* memory; // GAME_MEMORY_SIZE bytes, the game_state_t at the start
    game_input_t input;
    u32 held; // buttons held as of the last frame run
    platform_api_t services;
};

struct game_save_t {
    game_state_t* state; // sizeof(game_state_t) bytes
    game_input_t input;
    u32 held;
};

// Only the records handed out are copied: the game never reads a record past
// entity_count before allocate_entity has cleared it.
void copy_state(game_state_t* to, const game_state_t* from)
{
    memcpy((void*)to, (const void*)from, offsetof(game_state_t, entities));
    memcpy((void*)to->entities, (const void*)from->entities, from->entity_count * sizeof(entity_t));
    memcpy((void*)to->entity_lists, (const void*)from->entity_lists, sizeof(from->entity_lists));
}

void save_game(const game_run_t* run, game_save_t* save)
{
    copy_state(save->state, (const game_state_t*)run->memory);
    save->input = run->input;
    save->held = run->held;
}

void restore_game(game_run_t* run, const game_save_t* save)
{
    copy_state((game_state_t*)run->memory, save->state);
    run->input = save->input;
    run->held = save->held;
}

// Runs frames as tethrix-replay does: released keys go up, then newly held
// ones go down, then the frame.
void run_frames(game_run_t* run, const frame_t* frames, u64 count)
{
    for (u64 f = 0; f < count; ++f) {
        u32 keys = frames[f].keys;
        apply_held_buttons(&run->input, run->held, keys);
        run->held = keys;
        f64 dt = (f64)frames[f].nanoseconds / (f64)NANOSECONDS_PER_SECOND;
        game_update_and_render(run->memory, GAME_MEMORY_SIZE, dt, &run->input, &run->services);
    }
}

// How high the box stands, in tiles; the camera follows it up the shaft.
f32 height_of(const game_run_t* run)
{
    const game_state_t* state = (const game_state_t*)run->memory;
    return state->entities[0].position.y;
}

// The tape's own stream: standard output's file, written through a
// descriptor of its own; the game's printf then goes to the null device.
// Null (after a line on standard error) when that cannot be arranged.
FILE* script_stream_apart_from_the_game()
{
#ifdef _WIN32
    const char* NULL_DEVICE = "NUL";
#else
    const char* NULL_DEVICE = "/dev/null";
#endif
    fflush(stdout);
    const int fd = dup(fileno(stdout));
    FILE* script = fd >= 0 ? fdopen(fd, "w") : nullptr;
    if (script == nullptr || freopen(NULL_DEVICE, "w", stdout) == nullptr) {
        fprintf(stderr, "tethrix-make-tapes: cannot keep the game's lines apart: %s\n",
                strerror(errno));
        return nullptr;
    }
    return script;
}

bool parse_u64(const char* text, u64 limit, u64* value)
{
    if (text[0] < '0' || text[0] > '9') {
        return false;
    }
    char* end = nullptr;
    errno = 0;
    unsigned long long parsed = strtoull(text, &end, 10);
    if (errno == ERANGE || *end != '\0' || parsed > limit) {
        return false;
    }
    *value = parsed;
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    bool climb = argc > 1 && strcmp(argv[1], "--climb") == 0;
    i32 first = climb ? 2 : 1;
    u64 seed = 0;
    u64 total = 0;
    if (argc != first + 2 || !parse_u64(argv[first], UINT64_MAX, &seed) ||
        !parse_u64(argv[first + 1], MAX_FRAMES, &total) || total == 0) {
        fprintf(stderr,
                "usage: tethrix-make-tapes [--climb] SEED FRAMES  (FRAMES 1 to %" PRIu64 ")\n",
                MAX_FRAMES);
        return 2;
    }

    game_run_t run = {};
    game_save_t save = {};
    if (climb) {
        run.memory = calloc(1, GAME_MEMORY_SIZE);
        save.state = (game_state_t*)malloc(sizeof(game_state_t));
        if (!run.memory || !save.state) {
            fprintf(stderr, "tethrix-make-tapes: cannot allocate the game memory\n");
            return 1;
        }
        run.services = counting_services();
    }
    FILE* out = climb ? script_stream_apart_from_the_game() : stdout;
    if (out == nullptr) {
        return 1;
    }

    rng_t rng = {seed};
    writer_t writer = {};
    writer.f4_one_in = climb ? F4_CLIMB_ONE_IN : F4_ONE_IN;
    frame_t frames[STRETCH_MAX];
    u64 stretch = 0;
    // A candidate is judged where the box comes to rest, not in mid-jump.
    frame_t settle[CLIMB_SETTLE_FRAMES];
    for (frame_t& frame : settle) {
        frame = frame_t{0, STEP_NANOSECONDS};
    }
    fprintf(out, "# tethrix-make-tapes%s %" PRIu64 " %" PRIu64 "\n", climb ? " --climb" : "", seed,
            total);
    while (writer.frame < total) {
        u64 room = total - writer.frame;
        stretch += 1;
        if (!climb) {
            u64 count = make_stretch(&rng, &writer, total, room, frames);
            for (u64 f = 0; f < count; ++f) {
                write_tape_frame(out, frames[f].nanoseconds, frames[f].keys);
            }
            continue;
        }
        // Try the candidates from the same start and keep the best one's seed.
        u32 candidates = stretch % CLIMB_UNCHOSEN_EVERY == 0 ? 1 : CLIMB_CANDIDATES;
        u64 candidate_seeds[CLIMB_CANDIDATES];
        for (u32 c = 0; c < candidates; ++c) {
            candidate_seeds[c] = next_u64(&rng);
        }
        u64 best_seed = candidate_seeds[0];
        if (candidates > 1) {
            save_game(&run, &save);
            f32 best_height = 0.0f;
            for (u32 c = 0; c < candidates; ++c) {
                rng_t candidate_rng = {candidate_seeds[c]};
                writer_t candidate_writer = writer;
                u64 count = make_stretch(&candidate_rng, &candidate_writer, total, room, frames);
                run_frames(&run, frames, count);
                run_frames(&run, settle, CLIMB_SETTLE_FRAMES);
                f32 height = height_of(&run);
                if (c == 0 || height > best_height) {
                    best_height = height;
                    best_seed = candidate_seeds[c];
                }
                restore_game(&run, &save);
            }
        }
        rng_t chosen_rng = {best_seed};
        u64 count = make_stretch(&chosen_rng, &writer, total, room, frames);
        run_frames(&run, frames, count);
        for (u64 f = 0; f < count; ++f) {
            write_tape_frame(out, frames[f].nanoseconds, frames[f].keys);
        }
    }
    const bool written = fflush(out) == 0 && !ferror(out);
    if (!written) {
        fprintf(stderr, "tethrix-make-tapes: cannot write the tape: %s\n", strerror(errno));
    }
    free(save.state);
    free(run.memory);
    return written ? 0 : 1;
}
