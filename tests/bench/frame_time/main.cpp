// tethrix-frame-time: times the benchmarks' game frame (bench/frame_workload.h)
// without Google Benchmark, so that the browser build can time it under Node
// as well as natively. Runs the frames in rounds and prints the fastest
// round's mean time per frame:
//   game frame: 123.4 us (5 rounds of 1000 frames, 53 records)
// Usage: tethrix-frame-time [FRAMES_PER_ROUND], in a directory that holds
// data/ (the repository root). Exit status 0, or 1 when play did not start.
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

#include "bench/frame_workload.h"
#include "game/game_state.h"

namespace
{

constexpr i32 ROUNDS = 5;                  // the fastest one counts: the others met more load
constexpr i32 DEFAULT_ROUND_FRAMES = 1000; // frames

f64 monotonic_seconds()
{
    struct timespec now = {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return f64(now.tv_sec) + f64(now.tv_nsec) / 1000000000.0;
}

} // namespace

int main(int argc, char** argv)
{
    const i32 round_frames = argc > 1 ? atoi(argv[1]) : DEFAULT_ROUND_FRAMES;
    if (argc > 2 || round_frames < 1) {
        fprintf(stderr, "usage: tethrix-frame-time [FRAMES_PER_ROUND]\n");
        return 2;
    }
    frame_workload_t workload;
    if (!workload_start(&workload)) {
        fprintf(stderr, "tethrix-frame-time: the game did not start playing\n");
        return 1;
    }
    f64 fastest = 0.0;
    for (i32 round = 0; round < ROUNDS; ++round) {
        const f64 start = monotonic_seconds();
        for (i32 f = 0; f < round_frames; ++f) {
            workload_frame(&workload);
        }
        const f64 seconds = monotonic_seconds() - start;
        if (round == 0 || seconds < fastest) {
            fastest = seconds;
        }
    }
    const u32 records = ((const game_state_t*)workload.memory)->entity_count;
    printf("game frame: %.1f us (%d rounds of %d frames, %u records)\n",
           fastest / f64(round_frames) * 1000000.0, ROUNDS, round_frames, records);
    workload_finish(&workload);
    return 0;
}
