// Game benchmark: one game_update_and_render of a 1/60 s frame in play,
// headless, at several sizes of the entity pool (the level's own records, or
// the level generated again with F3 until the pool holds about as many
// records as the argument asks). The render commands go to the harness's counting services, which
// read and count them as the renderer would take them, and the play requests
// are counted too, so the figure is the game's own work: the
// fixed step (behaviour, movement, contacts over the pool), the row buckets
// and all the drawing of the world, the HUD and the text. The assets come
// from data/ through the real loaders when the benchmark runs in the
// repository root (tools/doc/bench.sh does), else the loaders' substitutes.
// Main thread only. The 32 MiB block is allocated once, before timing; it and
// the assets the game loaded into it are given back after each benchmark.
#include "game/game.h"
#include "game/game_state.h"
#include "harness/buttons.h"
#include "harness/game_block.h"
#include "harness/services.h"
#include "services/loaders.h"

#include <benchmark/benchmark.h>

#include <stdlib.h>

namespace
{

constexpr f64 FRAME_SECONDS = 1.0 / 60.0; // s, one displayed frame at 60 Hz
constexpr i32 SCRIPT_FRAMES = 240;        // frames; the input pattern repeats after 4 s

// A key held from frame `from` to frame `to` (exclusive) of the pattern.
struct held_key_t {
    i32 button;
    i32 from;
    i32 to;
};

// Four seconds of play: run right and jump twice, throw the hook up and pull
// towards it, reel it in, then run left, jump, throw sideways and reel in.
// The player runs, jumps, flies on the rope and meets walkers and hearts.
constexpr held_key_t SCRIPT[] = {
    {BUTTON_RIGHT, 0, 110}, {BUTTON_Z, 10, 30},   {BUTTON_Z, 50, 62},   {BUTTON_UP, 70, 90},
    {BUTTON_X, 72, 76},     {BUTTON_X, 84, 100},  {BUTTON_S, 100, 118}, {BUTTON_LEFT, 120, 230},
    {BUTTON_Z, 130, 150},   {BUTTON_Z, 170, 180}, {BUTTON_X, 185, 189}, {BUTTON_S, 205, 235},
};

// The buttons the pattern holds in frame f.
u32 held_in_frame(i32 f)
{
    u32 held = 0;
    for (const held_key_t& key : SCRIPT) {
        if (f >= key.from && f < key.to) {
            held |= button_bit(key.button);
        }
    }
    return held;
}

// The key events of frame f of the pattern, after the buttons held before.
void set_input(game_input_t* input, u32* held, i32 f)
{
    u32 now = held_in_frame(f);
    apply_held_buttons(input, *held, now);
    *held = now;
}

void BM_GameFrame(benchmark::State& state)
{
    void* memory = calloc(1, (size_t)GAME_MEMORY_SIZE);
    if (memory == nullptr) {
        state.SkipWithError("cannot allocate the game memory block");
        return;
    }
    game_state_t* game = (game_state_t*)memory;
    platform_api_t services = counting_services();
    services.load_image = load_image;
    services.load_sound = load_sound;
    game_input_t input = {};
    u32 held = 0;

    // Into play: the title frame, then z held until the mode changes, and a
    // second of play so that the first frames' work is behind us.
    game_update_and_render(memory, GAME_MEMORY_SIZE, FRAME_SECONDS, &input, &services);
    button_event(&input, BUTTON_Z, true);
    game_update_and_render(memory, GAME_MEMORY_SIZE, FRAME_SECONDS, &input, &services);
    button_event(&input, BUTTON_Z, false);
    if (game->mode != MODE_PLAYING) {
        state.SkipWithError("the game did not start playing");
        release_game_block(memory);
        return;
    }
    constexpr i32 WARM_UP_FRAMES = 60; // frames
    for (i32 f = 0; f < WARM_UP_FRAMES; ++f) {
        set_input(&input, &held, f % SCRIPT_FRAMES);
        game_update_and_render(memory, GAME_MEMORY_SIZE, FRAME_SECONDS, &input, &services);
    }

    // F3 adds the level's hearts and walkers to the pool again, one frame a
    // press, for as long as the pool has room for another level's worth.
    const u32 wanted_records = (u32)state.range(0);
    u32 level_records = 0;
    while (game->entity_count < wanted_records &&
           game->entity_count + level_records < MAX_ENTITIES) {
        const u32 before = game->entity_count;
        button_event(&input, BUTTON_F3, true);
        game_update_and_render(memory, GAME_MEMORY_SIZE, FRAME_SECONDS, &input, &services);
        button_event(&input, BUTTON_F3, false);
        game_update_and_render(memory, GAME_MEMORY_SIZE, FRAME_SECONDS, &input, &services);
        level_records = game->entity_count - before;
    }
    if (game->mode != MODE_PLAYING) {
        state.SkipWithError("the game left play while the pool was filled");
        release_game_block(memory);
        return;
    }

    reset_service_counts();
    i32 frame = WARM_UP_FRAMES;
    i64 playing_frames = 0;
    for (auto _ : state) {
        set_input(&input, &held, frame % SCRIPT_FRAMES);
        frame += 1;
        benchmark::DoNotOptimize(
            game_update_and_render(memory, GAME_MEMORY_SIZE, FRAME_SECONDS, &input, &services));
        playing_frames += game->mode == MODE_PLAYING ? 1 : 0;
    }
    const f64 frames = (f64)state.iterations();
    const service_counts_t counts = service_counts();
    state.counters["commands"] = frames > 0.0 ? (f64)counts.commands / frames : 0.0;
    state.counters["playing"] = frames > 0.0 ? (f64)playing_frames / frames : 0.0;
    state.counters["sounds"] = (f64)counts.sounds_played;
    state.counters["entities"] = (f64)game->entity_count;
    release_game_block(memory);
}
// Records wanted in the pool: the level alone (about 53), then about 1,000,
// 8,000 and 32,700 (nearly the whole pool of 32,768).
BENCHMARK(BM_GameFrame)->Arg(0)->Arg(1000)->Arg(8000)->Arg(32700)->Unit(benchmark::kMicrosecond);

} // namespace
