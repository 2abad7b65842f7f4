// Replay benchmark: the real tethrix-replay on a tape of frames a player
// makes (1/60 s each, give or take a millisecond, buttons changing every half
// second, from a fixed seed), as a verifier runs it. BM_ReplayLast runs
// 100,000 frames with --last, where only the last two frames are hashed
// (the goal: at least 100,000 frames a second on x86-64); BM_ReplayEveryFrame
// runs 2,000 frames with the full per-frame output, thrown away. Both report
// frames_per_second. Each iteration is one run of the program, started with
// posix_spawn; the tapes are written once, to /tmp, before timing.
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>

extern char** environ;

namespace
{

// A tape of `frames` frames; its path, or "" when it cannot be written.
std::string write_player_tape(int frames)
{
    char path[] = "/tmp/tethrix-bench-replay-XXXXXX";
    const int fd = mkstemp(path);
    FILE* file = fd >= 0 ? fdopen(fd, "w") : nullptr;
    if (file == nullptr) {
        return "";
    }
    const char* HELD[] = {"-", "right", "right,z", "left", "left,x", "x", "z", "up,x", "s"};
    const int HELD_COUNT = int(sizeof(HELD) / sizeof(HELD[0]));
    const int FRAMES_PER_CHANGE = 30; // frames
    unsigned seed = 29;
    fputs(
        "# tethrix tape 1, a benchmark's player\n0.016666666666666666 -\n0.016666666666666666 z\n",
        file);
    const char* held = "-";
    for (int f = 2; f < frames; ++f) {
        seed = seed * 1664525u + 1013904223u;
        if (f % FRAMES_PER_CHANGE == 0) {
            held = HELD[(seed >> 16) % unsigned(HELD_COUNT)];
        }
        const double jitter = (double((seed >> 8) % 2001u) - 1000.0) * 1e-6; // s
        fprintf(file, "%.17g %s\n", 1.0 / 60.0 + jitter, held);
    }
    fclose(file);
    return path;
}

bool run_replay(const std::string& script, bool last_only)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::string program = TETHRIX_REPLAY;
    std::string last = "--last";
    std::string path = script;
    char* with_last[] = {program.data(), last.data(), path.data(), nullptr};
    char* every_frame[] = {program.data(), path.data(), nullptr};
    pid_t child = 0;
    const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr,
                                    last_only ? with_last : every_frame, environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    return spawned == 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

void run_benchmark(benchmark::State& state, int frames, bool last_only)
{
    const std::string script = write_player_tape(frames);
    if (script.empty()) {
        state.SkipWithError("cannot write the tape");
        return;
    }
    for (auto _ : state) {
        if (!run_replay(script, last_only)) {
            state.SkipWithError("tethrix-replay failed");
            break;
        }
    }
    state.counters["frames_per_second"] = benchmark::Counter(
        double(frames) * double(state.iterations()), benchmark::Counter::kIsRate);
    unlink(script.c_str());
}

void BM_ReplayLast(benchmark::State& state)
{
    const int FRAMES = 100000; // frames, about 28 minutes of play
    run_benchmark(state, FRAMES, true);
}

void BM_ReplayEveryFrame(benchmark::State& state)
{
    const int FRAMES = 2000; // frames
    run_benchmark(state, FRAMES, false);
}

} // namespace

BENCHMARK(BM_ReplayLast)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReplayEveryFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
