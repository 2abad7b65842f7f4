// Game benchmark: one game_update_and_render of a 1/60 s frame in play,
// headless. The render commands go to a sink that only counts them and the
// play requests are counted too, so the figure is the game's own work: the
// fixed step (behaviour, movement, contacts over the pool), the row buckets
// and all the drawing of the world, the HUD and the text. The assets come
// from data/ through the real loaders when the benchmark runs in the
// repository root (tools/bench.sh does), else the loaders' substitutes.
// Main thread only. The 32 MiB block is allocated once, before timing.
#include "api/input.h"
#include "game/game.h"
#include "game/game_state.h"
#include "services/loaders.h"

#include <benchmark/benchmark.h>

#include <stdlib.h>

namespace
{

constexpr f64 FRAME_SECONDS = 1.0 / 60.0; // s, one displayed frame at 60 Hz
constexpr i32 SCRIPT_FRAMES = 240;        // frames; the input pattern repeats after 4 s

struct game_sink_t {
    u64 commands;
    u64 sounds;
};

game_sink_t sink; // what the services saw

void count_commands(const render_command_t* commands, i32 count)
{
    (void)commands;
    if (count > 0) {
        sink.commands += (u64)count;
    }
}

void count_sound(const loaded_sound_t* sound)
{
    (void)sound;
    sink.sounds += 1;
}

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

// The platform's key rule, applied to the buttons the pattern holds in frame f.
void set_input(game_input_t* input, i32 f)
{
    for (i32 button = 0; button < BUTTON_COUNT; ++button) {
        u8 down = 0;
        for (const held_key_t& key : SCRIPT) {
            if (key.button == button && f >= key.from && f < key.to) {
                down = 1;
            }
        }
        button_state_t& b = input->buttons[button];
        if (b.ended_down != down) {
            b.ended_down = down;
            b.half_transition_count += 1;
        }
    }
}

void BM_GameFrame(benchmark::State& state)
{
    void* memory = calloc(1, (size_t)GAME_MEMORY_SIZE);
    if (memory == nullptr) {
        state.SkipWithError("cannot allocate the game memory block");
        return;
    }
    game_state_t* game = (game_state_t*)memory;
    platform_api_t services = {};
    services.submit_commands = count_commands;
    services.play_sound = count_sound;
    services.load_image = load_image;
    services.load_sound = load_sound;
    game_input_t input = {};

    // Into play: the title frame, then z held until the mode changes, and a
    // second of play so that the first frames' work is behind us.
    game_update_and_render(memory, GAME_MEMORY_SIZE, FRAME_SECONDS, &input, &services);
    input.buttons[BUTTON_Z].ended_down = 1;
    input.buttons[BUTTON_Z].half_transition_count = 1;
    game_update_and_render(memory, GAME_MEMORY_SIZE, FRAME_SECONDS, &input, &services);
    input.buttons[BUTTON_Z].ended_down = 0;
    input.buttons[BUTTON_Z].half_transition_count = 0;
    if (game->mode != MODE_PLAYING) {
        state.SkipWithError("the game did not start playing");
        free(memory);
        return;
    }
    constexpr i32 WARM_UP_FRAMES = 60; // frames
    for (i32 f = 0; f < WARM_UP_FRAMES; ++f) {
        set_input(&input, f % SCRIPT_FRAMES);
        game_update_and_render(memory, GAME_MEMORY_SIZE, FRAME_SECONDS, &input, &services);
    }

    sink = {};
    i32 frame = WARM_UP_FRAMES;
    i64 playing_frames = 0;
    for (auto _ : state) {
        set_input(&input, frame % SCRIPT_FRAMES);
        frame += 1;
        benchmark::DoNotOptimize(
            game_update_and_render(memory, GAME_MEMORY_SIZE, FRAME_SECONDS, &input, &services));
        playing_frames += game->mode == MODE_PLAYING ? 1 : 0;
    }
    const f64 frames = (f64)state.iterations();
    state.counters["commands"] = frames > 0.0 ? (f64)sink.commands / frames : 0.0;
    state.counters["playing"] = frames > 0.0 ? (f64)playing_frames / frames : 0.0;
    state.counters["sounds"] = (f64)sink.sounds;
    state.counters["entities"] = (f64)game->entity_count;
    free(memory);
}
BENCHMARK(BM_GameFrame)->Unit(benchmark::kMicrosecond);

} // namespace
