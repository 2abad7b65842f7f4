// The frame loop, one pass at a time, over doubles of SDL, the clock, the
// renderer and the game: a scripted event queue per pass, a scripted
// monotonic clock, scripted results of the fullscreen switch, a game entry
// that records what it was called with, and a sleep that records its
// deadlines.
#include "shells/desktop/shell_loop.h"

#include <gtest/gtest.h>

#include <errno.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

constexpr i64 SECOND = 1000000000; // ns
constexpr i64 MS = 1000000;        // ns

struct game_call_t {
    void* memory;
    u64 memory_size;
    f64 dt_seconds;
    game_input_t* input;
    platform_api_t* services;
    game_input_t input_seen;
};

struct renderer_call_t {
    void* block;
    i32 width;
    i32 height;
};

// Everything the doubles read and record; reset by the fixture.
struct fake_world_t {
    std::deque<SDL_Event> events;        // the queue of the current pass
    std::deque<timespec> clock_readings; // consumed one per read
    std::vector<clockid_t> clocks_read;
    std::deque<int> fullscreen_results; // 0 when empty
    std::vector<u32> fullscreen_flags;
    std::vector<SDL_Window*> fullscreen_windows;
    int swaps = 0;
    std::vector<SDL_GLContext> deleted_contexts;
    int window_width = 1280;
    int window_height = 720;
    std::vector<renderer_call_t> renderer_calls;
    std::vector<game_call_t> game_calls;
    std::deque<bool> game_results; // true when empty
    std::vector<timespec> sleep_deadlines;
    std::vector<int> sleep_flags;
    std::deque<int> sleep_results; // 0 when empty
    // A clock that only sleeps move: read_clock gives now_ns and a sleep
    // sets it to its deadline. Timed events come out of the queue once the
    // clock has reached their time; swaps and sleeps note when they came.
    bool clock_follows_sleep = false;
    i64 now_ns = 0;
    std::deque<std::pair<i64, SDL_Event>> timed_events;
    std::vector<i64> swap_times;
    std::vector<i64> sleep_lengths; // ns from the clock's reading to the deadline
};

fake_world_t* world = nullptr;

int fake_poll_event(SDL_Event* event)
{
    if (world->events.empty() && !world->timed_events.empty() &&
        world->timed_events.front().first <= world->now_ns) {
        *event = world->timed_events.front().second;
        world->timed_events.pop_front();
        return 1;
    }
    if (world->events.empty()) {
        return 0;
    }
    *event = world->events.front();
    world->events.pop_front();
    return 1;
}

int fake_set_fullscreen(SDL_Window* window, u32 flags)
{
    world->fullscreen_flags.push_back(flags);
    world->fullscreen_windows.push_back(window);
    if (world->fullscreen_results.empty()) {
        return 0;
    }
    int result = world->fullscreen_results.front();
    world->fullscreen_results.pop_front();
    return result;
}

void fake_swap_window(SDL_Window*)
{
    world->swaps += 1;
    world->swap_times.push_back(world->now_ns);
}

void fake_get_window_size(SDL_Window*, int* width, int* height)
{
    *width = world->window_width;
    *height = world->window_height;
}

void fake_delete_context(SDL_GLContext context)
{
    world->deleted_contexts.push_back(context);
}

int fake_read_clock(clockid_t clock, struct timespec* time)
{
    world->clocks_read.push_back(clock);
    if (world->clock_follows_sleep) {
        const i64 NANOSECONDS_PER_SECOND = 1000000000;
        *time = timespec{time_t(world->now_ns / NANOSECONDS_PER_SECOND),
                         long(world->now_ns % NANOSECONDS_PER_SECOND)};
        return 0;
    }
    EXPECT_FALSE(world->clock_readings.empty()) << "the clock was read more often than scripted";
    if (world->clock_readings.empty()) {
        *time = {};
        return 0;
    }
    *time = world->clock_readings.front();
    world->clock_readings.pop_front();
    return 0;
}

int fake_sleep_until(clockid_t clock, int flags, const struct timespec* deadline, struct timespec*)
{
    EXPECT_EQ(clock, CLOCK_MONOTONIC);
    world->sleep_flags.push_back(flags);
    world->sleep_deadlines.push_back(*deadline);
    if (world->clock_follows_sleep) {
        const i64 until = i64(deadline->tv_sec) * 1000000000 + i64(deadline->tv_nsec);
        world->sleep_lengths.push_back(until - world->now_ns);
        world->now_ns = std::max(world->now_ns, until);
    }
    if (world->sleep_results.empty()) {
        return 0;
    }
    int result = world->sleep_results.front();
    world->sleep_results.pop_front();
    return result;
}

void fake_renderer_init(void* block, i32 width, i32 height)
{
    world->renderer_calls.push_back({block, width, height});
}

bool fake_game_update(void* memory, u64 memory_size, f64 dt_seconds, game_input_t* input,
                      platform_api_t* services)
{
    world->game_calls.push_back({memory, memory_size, dt_seconds, input, services, *input});
    if (world->game_results.empty()) {
        return true;
    }
    bool result = world->game_results.front();
    world->game_results.pop_front();
    return result;
}

SDL_Event key_event(u32 type, SDL_Keycode sym, u16 mod = KMOD_NONE, u8 repeat = 0)
{
    SDL_Event event = {};
    event.type = type;
    event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.key.repeat = repeat;
    event.key.keysym.sym = sym;
    event.key.keysym.mod = mod;
    return event;
}

SDL_Event down(SDL_Keycode sym)
{
    return key_event(SDL_KEYDOWN, sym);
}
SDL_Event repeat_down(SDL_Keycode sym)
{
    return key_event(SDL_KEYDOWN, sym, KMOD_NONE, 1);
}
SDL_Event up(SDL_Keycode sym)
{
    return key_event(SDL_KEYUP, sym);
}

SDL_Event window_event(u8 which, i32 data1, i32 data2)
{
    SDL_Event event = {};
    event.type = SDL_WINDOWEVENT;
    event.window.event = which;
    event.window.data1 = data1;
    event.window.data2 = data2;
    return event;
}

SDL_Event quit_event()
{
    SDL_Event event = {};
    event.type = SDL_QUIT;
    return event;
}

class ShellLoop : public ::testing::Test
{
protected:
    void SetUp() override
    {
        world = &fake;
        seams.poll_event = fake_poll_event;
        seams.set_fullscreen = fake_set_fullscreen;
        seams.swap_window = fake_swap_window;
        seams.get_window_size = fake_get_window_size;
        seams.delete_context = fake_delete_context;
        seams.read_clock = fake_read_clock;
        seams.sleep_until = fake_sleep_until;
        seams.renderer_init = fake_renderer_init;
        seams.game_update = fake_game_update;
        shell.window = reinterpret_cast<SDL_Window*>(&window_stand_in);
        shell.context = &context_stand_in;
        shell.render_block = render_block;
        shell.game_memory = game_memory;
        shell.game_memory_size = 33554432;
    }

    void TearDown() override
    {
        world = nullptr;
    }

    // Starts the clock at 10 s and runs one pass per entry of `drains`, each
    // drain being the events queued for that pass; the clock advances 0.01 s
    // per pass.
    void run_passes(const std::vector<std::vector<SDL_Event>>& drains)
    {
        fake.clock_readings.push_back({10, 0});
        shell_start_clock(&shell, &seams);
        long nanoseconds = 0;
        for (const std::vector<SDL_Event>& drain : drains) {
            nanoseconds += 10000000;
            fake.clock_readings.push_back({10, nanoseconds});
            fake.events.assign(drain.begin(), drain.end());
            results.push_back(shell_run_pass(&shell, &seams));
        }
    }

    // Starts the clock at `start` and runs one pass (with no events) for each
    // clock reading of `pass_times`, all in nanoseconds.
    void run_timed_passes(i64 start, const std::vector<i64>& pass_times)
    {
        fake.clock_readings.push_back(at(start));
        shell_start_clock(&shell, &seams);
        for (i64 t : pass_times) {
            fake.clock_readings.push_back(at(t));
            results.push_back(shell_run_pass(&shell, &seams));
        }
    }

    // Plays the tape `content` from a scratch file, read as the shell reads it.
    void load_tape(const std::string& content)
    {
        char path[] = "/tmp/tethrix-tape-XXXXXX";
        const int fd = mkstemp(path);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(write(fd, content.data(), content.size()), ssize_t(content.size()));
        close(fd);
        ASSERT_TRUE(tape_reader_open(&tape_reader, "shell_loop_test", path));
        unlink(path);
        player.reader = &tape_reader;
        shell.player = &player;
    }

    // With the clock that sleeps move, starting at 10 s: one pass per entry
    // of `drains`, each pass's own work taking 0.01 s.
    void run_play_passes(const std::vector<std::vector<SDL_Event>>& drains)
    {
        fake.clock_follows_sleep = true;
        fake.now_ns = 10 * SECOND;
        shell_start_clock(&shell, &seams);
        for (const std::vector<SDL_Event>& drain : drains) {
            fake.now_ns += 10 * MS;
            fake.events.assign(drain.begin(), drain.end());
            results.push_back(shell_run_pass(&shell, &seams));
        }
    }

    static timespec at(i64 nanoseconds)
    {
        const i64 NANOSECONDS_PER_SECOND = 1000000000;
        return timespec{time_t(nanoseconds / NANOSECONDS_PER_SECOND),
                        long(nanoseconds % NANOSECONDS_PER_SECOND)};
    }

    static i64 nanoseconds_of(const timespec& time)
    {
        return i64(time.tv_sec) * 1000000000 + i64(time.tv_nsec);
    }

    fake_world_t fake;
    shell_seams_t seams = {};
    shell_t shell = {};
    int window_stand_in = 0;
    int context_stand_in = 0;
    alignas(16) u8 render_block[64] = {};
    alignas(16) u8 game_memory[64] = {};
    std::vector<shell_pass_result_t> results;
    tape_reader_t tape_reader = {};
    tape_player_t player = {};
};

TEST_F(ShellLoop, MonotonicSecondsAreWholeSecondsPlusNanosecondsInDouble)
{
    // At a large uptime a float or a fused computation would lose the
    // nanoseconds; double keeps them to well under a microsecond.
    fake.clock_readings = {{1000000, 123456789}, {5, 0}, {0, 999999999}};
    EXPECT_EQ(shell_monotonic_seconds(&seams), 1000000.0 + 123456789 / 1000000000.0);
    EXPECT_EQ(shell_monotonic_seconds(&seams), 5.0);
    EXPECT_EQ(shell_monotonic_seconds(&seams), 999999999 / 1000000000.0);
    for (clockid_t clock : fake.clocks_read) {
        EXPECT_EQ(clock, CLOCK_MONOTONIC);
    }
}

TEST_F(ShellLoop, FirstDtIsOneSixtiethPlusTheStartUpGapThenTheFrameTime)
{
    fake.clock_readings = {
        {2000, 500000000}, {2000, 501000000}, {2000, 518000000}, {2000, 518000000}};
    shell_start_clock(&shell, &seams);
    ASSERT_EQ(shell_run_pass(&shell, &seams), SHELL_CONTINUE);
    ASSERT_EQ(shell_run_pass(&shell, &seams), SHELL_CONTINUE);
    ASSERT_EQ(shell_run_pass(&shell, &seams), SHELL_CONTINUE);
    ASSERT_EQ(fake.game_calls.size(), 3u);

    const f64 start = 2000.0 + 500000000 / 1000000000.0;
    const f64 first = 2000.0 + 501000000 / 1000000000.0;
    const f64 second = 2000.0 + 518000000 / 1000000000.0;
    EXPECT_EQ(fake.game_calls[0].dt_seconds, first - (start - 0.016666666666666666));
    EXPECT_GT(fake.game_calls[0].dt_seconds, 1.0 / 60.0);
    EXPECT_LT(fake.game_calls[0].dt_seconds, 1.0 / 60.0 + 0.0011);
    EXPECT_EQ(fake.game_calls[1].dt_seconds, second - first);
    // Neither clamped nor smoothed: a frame with no clock progress gets 0.
    EXPECT_EQ(fake.game_calls[2].dt_seconds, 0.0);
    EXPECT_EQ(fake.swaps, 3);
}

TEST_F(ShellLoop, GameIsCalledWithTheBlockItsSizeTheInputAndTheServices)
{
    run_passes({{}, {}});
    ASSERT_EQ(fake.game_calls.size(), 2u);
    for (const game_call_t& call : fake.game_calls) {
        EXPECT_EQ(call.memory, shell.game_memory);
        EXPECT_EQ(call.memory_size, 33554432u);
        EXPECT_EQ(call.input, &shell.input);
        EXPECT_EQ(call.services, &shell.services);
    }
}

TEST_F(ShellLoop, FalseFromTheGameDeletesTheContextAndSkipsTheSwap)
{
    fake.game_results = {true, false};
    run_passes({{}, {down(SDLK_ESCAPE)}});
    EXPECT_EQ(results, (std::vector<shell_pass_result_t>{SHELL_CONTINUE, SHELL_STOP}));
    EXPECT_EQ(fake.swaps, 1);
    ASSERT_EQ(fake.deleted_contexts.size(), 1u);
    EXPECT_EQ(fake.deleted_contexts[0], shell.context);
    // The game saw Escape pressed in the frame it stopped.
    EXPECT_TRUE(button_pressed(fake.game_calls[1].input_seen.buttons[BUTTON_ESCAPE]));
}

TEST_F(ShellLoop, QuitEndsTheDrainAtOnceWithoutAGameCallOrSwap)
{
    run_passes({{down(SDLK_z), quit_event(), down(SDLK_x),
                 window_event(SDL_WINDOWEVENT_RESIZED, 10, 10)}});
    EXPECT_EQ(results, (std::vector<shell_pass_result_t>{SHELL_QUIT}));
    EXPECT_TRUE(fake.game_calls.empty());
    EXPECT_EQ(fake.swaps, 0);
    EXPECT_TRUE(fake.deleted_contexts.empty());
    EXPECT_TRUE(fake.renderer_calls.empty());
    EXPECT_EQ(shell.input.buttons[BUTTON_Z].ended_down, 1); // before the quit
    EXPECT_EQ(shell.input.buttons[BUTTON_X].ended_down, 0); // after it: never seen
}

TEST_F(ShellLoop, ResizeReinitialisesTheRendererWithTheSizeReadFromTheWindow)
{
    fake.window_width = 1000;
    fake.window_height = 500;
    run_passes(
        {{window_event(SDL_WINDOWEVENT_SIZE_CHANGED, 1, 1),
          window_event(SDL_WINDOWEVENT_EXPOSED, 0, 0), window_event(SDL_WINDOWEVENT_RESIZED, 3, 4),
          window_event(SDL_WINDOWEVENT_FOCUS_GAINED, 0, 0)},
         {}});
    ASSERT_EQ(fake.renderer_calls.size(), 1u);
    EXPECT_EQ(fake.renderer_calls[0].block, shell.render_block);
    EXPECT_EQ(fake.renderer_calls[0].width, 1000);
    EXPECT_EQ(fake.renderer_calls[0].height, 500);
}

TEST_F(ShellLoop, KeyEventsFollowTheirSymbolWhateverTheModifiers)
{
    run_passes({{key_event(SDL_KEYDOWN, SDLK_z, KMOD_LSHIFT),
                 key_event(SDL_KEYDOWN, SDLK_z, KMOD_LSHIFT, 1),
                 key_event(SDL_KEYDOWN, SDLK_s, KMOD_CAPS), down(SDLK_RETURN), down(SDLK_1)}});
    const game_input_t& seen = fake.game_calls.at(0).input_seen;
    EXPECT_EQ(seen.buttons[BUTTON_Z].ended_down, 1);
    EXPECT_EQ(seen.buttons[BUTTON_Z].half_transition_count, 1u);
    EXPECT_TRUE(button_pressed(seen.buttons[BUTTON_S]));
    for (i32 b = 0; b < BUTTON_COUNT; ++b) {
        if (b != BUTTON_Z && b != BUTTON_S) {
            EXPECT_EQ(seen.buttons[b].half_transition_count, 0u) << "button " << b;
        }
    }
}

// F11 across passes: the drains, the switch's results, and the switch calls
// and fullscreen state that must follow.
struct toggle_case_t {
    const char* what;
    std::vector<std::vector<SDL_Event>> drains;
    std::vector<int> results;
    std::vector<u32> expected_flags;
    bool expected_fullscreen;
};

TEST_F(ShellLoop, F11TogglesDesktopFullscreenOncePerPress)
{
    const u32 DESKTOP = SDL_WINDOW_FULLSCREEN_DESKTOP;
    const toggle_case_t cases[] = {
        {"one press enters", {{down(SDLK_F11)}}, {}, {DESKTOP}, true},
        {"held with repeats toggles once",
         {{down(SDLK_F11)}, {repeat_down(SDLK_F11)}, {repeat_down(SDLK_F11)}, {}},
         {},
         {DESKTOP},
         true},
        {"press and release in one drain does nothing",
         {{down(SDLK_F11), up(SDLK_F11)}},
         {},
         {},
         false},
        {"release, press again leaves",
         {{down(SDLK_F11)}, {up(SDLK_F11)}, {down(SDLK_F11)}, {}},
         {},
         {DESKTOP, 0},
         false},
        {"release and press in one drain toggles",
         {{down(SDLK_F11)}, {up(SDLK_F11), down(SDLK_F11)}},
         {},
         {DESKTOP, 0},
         false},
        {"failed entry keeps windowed and retries entering",
         {{down(SDLK_F11)}, {up(SDLK_F11)}, {down(SDLK_F11)}},
         {-1, 0},
         {DESKTOP, DESKTOP},
         true},
        {"failed exit keeps fullscreen and retries leaving",
         {{down(SDLK_F11)}, {up(SDLK_F11)}, {down(SDLK_F11)}, {up(SDLK_F11)}, {down(SDLK_F11)}},
         {0, -1, 0},
         {DESKTOP, 0, 0},
         false},
        {"a failed switch keeps the state", {{down(SDLK_F11)}}, {-1}, {DESKTOP}, false},
    };
    for (const toggle_case_t& c : cases) {
        fake = fake_world_t{};
        shell.is_fullscreen = false;
        shell.input = {};
        shell.merged = {};
        results.clear();
        fake.fullscreen_results.assign(c.results.begin(), c.results.end());
        run_passes(c.drains);
        EXPECT_EQ(fake.fullscreen_flags, c.expected_flags) << c.what;
        EXPECT_EQ(shell.is_fullscreen, c.expected_fullscreen) << c.what;
        for (SDL_Window* window : fake.fullscreen_windows) {
            EXPECT_EQ(window, shell.window) << c.what;
        }
        // The toggle consumes the count, so the game never sees F11 pressed
        // in a frame that toggled; it does see it held.
        EXPECT_EQ(fake.game_calls.size(), c.drains.size()) << c.what;
    }
}

TEST_F(ShellLoop, TheToggleClearsOnlyTheCountOfF11)
{
    run_passes({{down(SDLK_F11), down(SDLK_LEFT)}});
    const game_input_t& seen = fake.game_calls.at(0).input_seen;
    EXPECT_EQ(seen.buttons[BUTTON_F11].ended_down, 1);
    EXPECT_EQ(seen.buttons[BUTTON_F11].half_transition_count, 0u);
    EXPECT_TRUE(button_pressed(seen.buttons[BUTTON_LEFT]));
}

TEST_F(ShellLoop, AnUnsetSwapIntervalPacesEveryFrameToTheNextRefreshBoundary)
{
    // 60 Hz from a start at 10 s: boundaries every 16.666... ms. A frame that
    // overran a boundary waits for the one after, not a full refresh more.
    shell_set_pacing(&shell, 60, true);
    run_timed_passes(10 * SECOND, {10 * SECOND + 10 * MS, 10 * SECOND + 20 * MS,
                                   10 * SECOND + 45 * MS, 10 * SECOND + 50 * MS + 1});
    const i64 expected[] = {10 * SECOND + 16666666, 10 * SECOND + 33333333, 10 * SECOND + 50 * MS,
                            10 * SECOND + 66666666};
    ASSERT_EQ(fake.sleep_deadlines.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(nanoseconds_of(fake.sleep_deadlines[i]), expected[i], 1) << "frame " << i;
        EXPECT_EQ(fake.sleep_flags[i], TIMER_ABSTIME) << "frame " << i;
    }
    // The game still sees the measured time, not the paced one.
    ASSERT_EQ(fake.game_calls.size(), 4u);
    EXPECT_NEAR(fake.game_calls[0].dt_seconds, 0.010 + 1.0 / 60.0, 1e-12);
    EXPECT_NEAR(fake.game_calls[1].dt_seconds, 0.010, 1e-12);
    EXPECT_NEAR(fake.game_calls[2].dt_seconds, 0.025, 1e-12);
    EXPECT_EQ(fake.swaps, 4);
}

TEST_F(ShellLoop, PacingFollowsTheDisplaysRefreshAndTakes60HzWhenUnknown)
{
    const struct {
        i32 refresh_hz;
        i64 deadline; // ns after the start
    } cases[] = {{144, 6944444}, {75, 13333333}, {0, 16666666}, {-1, 16666666}};
    for (const auto& c : cases) {
        fake = fake_world_t{};
        shell_set_pacing(&shell, c.refresh_hz, true);
        run_timed_passes(3 * SECOND, {3 * SECOND + 1 * MS});
        ASSERT_EQ(fake.sleep_deadlines.size(), 1u) << c.refresh_hz;
        EXPECT_NEAR(nanoseconds_of(fake.sleep_deadlines[0]), 3 * SECOND + c.deadline, 1)
            << c.refresh_hz;
    }
}

TEST_F(ShellLoop, SwapsThatWaitForTheDisplayAreNeverPaced)
{
    // Frames at the refresh rate, with the jitter of a real display, and one
    // long frame: the swap is doing the pacing.
    shell_set_pacing(&shell, 60, false);
    std::vector<i64> times;
    i64 t = 5 * SECOND;
    for (i32 f = 0; f < 3 * SHORT_FRAMES_TO_PACE; ++f) {
        t += f % 2 == 0 ? 13 * MS : 20 * MS;
        if (f == 50) {
            t += 40 * MS;
        }
        times.push_back(t);
    }
    run_timed_passes(5 * SECOND, times);
    EXPECT_TRUE(fake.sleep_deadlines.empty());
    EXPECT_FALSE(shell.pace_frames);
}

TEST_F(ShellLoop, PacingStartsAfterASecondOfFramesFasterThanTheDisplay)
{
    // Frames of 2 ms: the swaps return at once. A frame at the refresh rate
    // in between starts the count again.
    shell_set_pacing(&shell, 60, false);
    std::vector<i64> times;
    i64 t = 7 * SECOND;
    const i32 reset_frame = 10;
    const i32 frames = reset_frame + 1 + SHORT_FRAMES_TO_PACE + 2;
    for (i32 f = 0; f < frames; ++f) {
        t += f == reset_frame ? 17 * MS : 2 * MS;
        times.push_back(t);
    }
    run_timed_passes(7 * SECOND, times);
    // The first frame's dt includes the start-up 1/60 s, so it is not short;
    // short frames then run from 1 to reset_frame - 1 and from reset_frame + 1.
    EXPECT_TRUE(shell.pace_frames);
    ASSERT_EQ(fake.sleep_deadlines.size(), 3u);
    const i64 paced_at = times[size_t(reset_frame + SHORT_FRAMES_TO_PACE)];
    const i64 sixtieth = SECOND / 60;
    const i64 boundary = 7 * SECOND + ((paced_at - 7 * SECOND) / sixtieth + 1) * SECOND / 60;
    EXPECT_NEAR(nanoseconds_of(fake.sleep_deadlines[0]), boundary, 2);
}

TEST_F(ShellLoop, APacedSleepCutShortBySignalsSleepsToTheSameDeadline)
{
    shell_set_pacing(&shell, 60, true);
    fake.sleep_results = {EINTR, EINTR, 0};
    fake.game_results = {true, false};
    run_timed_passes(SECOND, {SECOND + MS, SECOND + 2 * MS});
    // Three tries of the first frame's sleep; the stopping frame neither
    // swaps nor sleeps.
    ASSERT_EQ(fake.sleep_deadlines.size(), 3u);
    for (const timespec& deadline : fake.sleep_deadlines) {
        EXPECT_NEAR(nanoseconds_of(deadline), SECOND + 16666666, 1);
    }
    EXPECT_EQ(results, (std::vector<shell_pass_result_t>{SHELL_CONTINUE, SHELL_STOP}));
    EXPECT_EQ(fake.swaps, 1);
}

i32 submitted_commands = 0;

void count_commands(const render_command_t*, i32 count)
{
    submitted_commands += count;
}

TEST_F(ShellLoop, ATapePlaysAtItsPaceWithTheKeyboardLeftOut)
{
    const u32 Z = button_bit(BUTTON_Z);
    const u32 LEFT = button_bit(BUTTON_LEFT);
    load_tape("# tethrix tape 1\n0.02 z\n0.5 -\n0.25 left\n");
    shell.services.submit_commands = count_commands;
    submitted_commands = 0;
    // Keys go down during the tape; Escape ends the play after it.
    run_play_passes({{down(SDLK_z)}, {down(SDLK_RIGHT)}, {up(SDLK_z)}, {}, {down(SDLK_ESCAPE)}});

    ASSERT_EQ(fake.game_calls.size(), 4u);
    const f64 expected_dt[] = {0.02, 0.5, 0.25, 0.0};
    const u32 expected_held[] = {Z, 0, LEFT, 0};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(fake.game_calls[i].dt_seconds, expected_dt[i]) << "frame " << i;
        for (i32 b = 0; b < BUTTON_COUNT; ++b) {
            EXPECT_EQ(fake.game_calls[i].input_seen.buttons[b].ended_down,
                      (expected_held[i] & button_bit(b)) != 0 ? 1 : 0)
                << "frame " << i << " button " << b;
        }
    }
    // Counts follow the tape's changes alone: z went down once, then up.
    EXPECT_EQ(fake.game_calls[1].input_seen.buttons[BUTTON_Z].half_transition_count, 2u);
    EXPECT_EQ(fake.game_calls[3].input_seen.buttons[BUTTON_LEFT].half_transition_count, 0u);

    // Frames are shown when the tape says, from the first one on: the first
    // pass reads the clock at 10.01 s, the tape's second frame is due 0.5 s
    // later, its third 0.25 s after that; then the last picture is redrawn
    // one refresh after the other (60 Hz when the display does not say).
    const std::vector<i64> expected_swaps = {10010 * MS, 10510 * MS, 10760 * MS,
                                             10770 * MS + SECOND / 60};
    ASSERT_EQ(fake.swap_times.size(), expected_swaps.size());
    for (size_t i = 0; i < expected_swaps.size(); ++i) {
        EXPECT_NEAR(fake.swap_times[i], expected_swaps[i], 1) << i;
    }
    // The waits sleep to absolute deadlines, never longer than a slice.
    EXPECT_GE(fake.sleep_lengths.size(), 10u + 5u + 1u);
    for (size_t i = 0; i < fake.sleep_lengths.size(); ++i) {
        EXPECT_LE(fake.sleep_lengths[i], 50 * MS) << i;
        EXPECT_EQ(fake.sleep_flags[i], TIMER_ABSTIME);
    }
    // After the tape the shell writes its line over the picture.
    EXPECT_GT(submitted_commands, 0);
    ASSERT_EQ(results.size(), 5u);
    EXPECT_EQ(results[4], SHELL_STOP);
    EXPECT_EQ(fake.deleted_contexts.size(), 1u);
}

// A frame of a day on the tape (a paused recording makes such frames) must
// not keep the player waiting: what comes during the wait is acted on
// within one slice.
TEST_F(ShellLoop, ALongFrameOnTheTapeEndsAtOnceOnEscapeOrClosing)
{
    struct ending_t {
        const char* name;
        SDL_Event event;
        shell_pass_result_t result;
        size_t deleted_contexts;
    };
    const ending_t endings[] = {
        {"escape", down(SDLK_ESCAPE), SHELL_STOP, 1},
        {"closing the window, or SIGTERM", quit_event(), SHELL_QUIT, 0},
    };
    for (const ending_t& ending : endings) {
        SCOPED_TRACE(ending.name);
        fake = {};
        world = &fake;
        shell.merged = {};
        shell.input = {};
        shell.applied_held = 0;
        player = {};
        results.clear();
        load_tape("0.02 -\n86400 -\n0.02 -\n");
        const i64 arrives = 13 * SECOND + 7 * MS;
        fake.timed_events.push_back({arrives, ending.event});
        run_play_passes({{}, {}});
        ASSERT_EQ(results.size(), 2u);
        EXPECT_EQ(results[1], ending.result);
        EXPECT_GE(fake.now_ns, arrives);
        EXPECT_LE(fake.now_ns, arrives + 50 * MS);
        EXPECT_EQ(fake.swaps, 1); // the long frame is never shown
        EXPECT_EQ(fake.deleted_contexts.size(), ending.deleted_contexts);
        for (i64 length : fake.sleep_lengths) {
            EXPECT_LE(length, 50 * MS);
        }
        tape_reader_close(&tape_reader);
    }
}

TEST_F(ShellLoop, ATapeThatQuitsKeepsItsLastPictureUntilEscape)
{
    load_tape("0.02 -\n0.02 escape\n");
    shell.services.submit_commands = count_commands;
    fake.game_results = {true, false};
    run_play_passes({{}, {}, {}, {}});
    ASSERT_EQ(fake.game_calls.size(), 4u);
    EXPECT_EQ(fake.game_calls[2].dt_seconds, 0.0);
    EXPECT_EQ(fake.game_calls[2].input_seen.buttons[BUTTON_ESCAPE].ended_down, 0);
    EXPECT_EQ(fake.game_calls[2].input_seen.buttons[BUTTON_ESCAPE].half_transition_count, 0u);
    EXPECT_EQ(fake.swaps, 3); // not the frame that quit
    EXPECT_TRUE(fake.deleted_contexts.empty());
    for (shell_pass_result_t result : results) {
        EXPECT_EQ(result, SHELL_CONTINUE);
    }
}

TEST_F(ShellLoop, RecordingHandsTheGameWhatTheTapeSaysAndWritesEveryFrame)
{
    char* text = nullptr;
    size_t size = 0;
    tape_recorder_t recorder = {};
    recorder.file = open_memstream(&text, &size);
    ASSERT_NE(recorder.file, nullptr);
    recorder.path = "memory";
    shell.recorder = &recorder;
    // z down and up within one drain is in no frame's held buttons, so the
    // game does not see it either; x held over two frames is pressed once.
    run_passes(
        {{down(SDLK_z), up(SDLK_z)}, {down(SDLK_x)}, {down(SDLK_LEFT)}, {down(SDLK_ESCAPE)}});
    ASSERT_EQ(fake.game_calls.size(), 4u);
    EXPECT_EQ(fake.game_calls[0].input_seen.buttons[BUTTON_Z].half_transition_count, 0u);
    EXPECT_EQ(fake.game_calls[1].input_seen.buttons[BUTTON_X].ended_down, 1);
    EXPECT_EQ(fake.game_calls[2].input_seen.buttons[BUTTON_X].half_transition_count, 1u);
    fclose(recorder.file);
    // Each frame's time in full and its buttons as the game was given them.
    const char* expected_keys[] = {"-", "x", "left,x", "left,x,escape"};
    std::string expected;
    for (size_t i = 0; i < 4; ++i) {
        char line[96];
        snprintf(line, sizeof(line), "%.17g %s\n", fake.game_calls[i].dt_seconds, expected_keys[i]);
        expected += line;
    }
    EXPECT_EQ(std::string(text, size), expected);
    free(text);
}

} // namespace
