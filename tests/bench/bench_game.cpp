// Game benchmark: one game_update_and_render of a 1/60 s frame in play,
// headless (the harness's frame workload, which the browser build's
// tethrix-frame-time times too), at several sizes of the entity pool (the level's own records, or
// the level generated again with F3 until the pool holds about as many
// records as the argument asks). The render commands go to the harness's counting services, which
// read and count them as the renderer would take them, and the play requests
// are counted too, so the figure is the game's own work: the
// fixed step (behaviour, movement, contacts over the pool), the row buckets
// and all the drawing of the world, the HUD and the text. The assets come
// from data/ through the real loaders when the benchmark runs in the
// repository root (tests/bench/bench.sh does), else the loaders' substitutes.
// Main thread only. The 32 MiB block is allocated once, before timing; it and
// the assets the game loaded into it are given back after each benchmark.
#include "bench/frame_workload.h"
#include "game/game_state.h"
#include "harness/service_tables.h"

#include <benchmark/benchmark.h>

namespace
{

void BM_GameFrame(benchmark::State& state)
{
    frame_workload_t workload;
    if (!workload_start(&workload)) {
        state.SkipWithError("the game did not start playing");
        return;
    }
    const game_state_t* game = (const game_state_t*)workload.memory;
    if (!workload_fill_pool(&workload, (u32)state.range(0))) {
        state.SkipWithError("the game left play while the pool was filled");
        workload_finish(&workload);
        return;
    }

    reset_service_counts();
    i64 playing_frames = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(workload_frame(&workload));
        playing_frames += game->mode == MODE_PLAYING ? 1 : 0;
    }
    const f64 frames = (f64)state.iterations();
    const service_counts_t counts = service_counts();
    state.counters["commands"] = frames > 0.0 ? (f64)counts.commands / frames : 0.0;
    state.counters["playing"] = frames > 0.0 ? (f64)playing_frames / frames : 0.0;
    state.counters["sounds"] = (f64)counts.sounds_played;
    state.counters["entities"] = (f64)game->entity_count;
    workload_finish(&workload);
}
// Records wanted in the pool: the level alone (about 53), then about 1,000,
// 8,000 and 32,700 (nearly the whole pool of 32,768).
BENCHMARK(BM_GameFrame)->Arg(0)->Arg(1000)->Arg(8000)->Arg(32700)->Unit(benchmark::kMicrosecond);

} // namespace
