// tethrix-replay keeps the game's own exit status: F3 pressed again and again
// until the pool runs out ends the run with "Out of objects" and status 1,
// after exactly the frames that the pool's records allow. The counts come
// from the game (the harness measures a reset and a level), so the test
// follows the level generator.
#include "game/game_state.h"
#include "harness/world_records.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace
{

TEST(ReplayExit, OutOfObjectsEndsTheRunWithTheGamesStatus)
{
    const world_records_t records = measure_world_records();
    ASSERT_GT(records.per_level, 0u);
    const u32 presses_that_fit = (MAX_ENTITIES - records.after_reset) / records.per_level;
    // The first frame, then a press and a release for every level that fits;
    // the next press runs out inside its frame, before the frame is printed.
    const u32 expected_frames = 1 + 2 * presses_that_fit;

    char path[] = "/tmp/tethrix-out-of-objects-XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    FILE* script = fdopen(fd, "w");
    ASSERT_NE(script, nullptr);
    fputs("0 -\n", script);
    for (u32 press = 0; press < presses_that_fit + 2; ++press) {
        fputs("0 f3\n0 -\n", script);
    }
    fclose(script);

    std::string command = std::string(TETHRIX_REPLAY) + " " + path + " 2>&1";
    FILE* output = popen(command.c_str(), "r");
    ASSERT_NE(output, nullptr);
    u32 frames = 0;
    u32 frames_out_of_title = 0;
    std::string last_line;
    char* line = nullptr;
    size_t capacity = 0;
    while (getline(&line, &capacity, output) >= 0) {
        last_line = line;
        if (last_line.rfind("frame ", 0) == 0) {
            frames += 1;
            frames_out_of_title += last_line.find(" mode 0 ") == std::string::npos ? 1 : 0;
        }
    }
    free(line);
    int status = pclose(output);
    unlink(path);

    EXPECT_EQ(frames, expected_frames);
    EXPECT_EQ(frames_out_of_title, 0u) << "F3 alone keeps the title screen";
    EXPECT_EQ(last_line, "Out of objects\n");
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
}

} // namespace
