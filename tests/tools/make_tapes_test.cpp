// tethrix-make-tapes --climb writes tapes that read back whole: the game
// it plays prints a line of its own on every hook hit, and none of them may
// reach the tape. Several seeds, each read back by the tape reader as
// tethrix-replay reads it; the climb from seed 14 hits a walker with the hook
// before its frame 3200.
#include <gtest/gtest.h>

#include "tape/tape.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace
{

TEST(MakeScripts, ClimbingScriptsReadBackWhole)
{
    const struct {
        const char* seed;
        long frames;
    } cases[] = {
        {"14", 3300},
        {"3", 300},
        {"61", 300},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seed);
        char path[] = "/tmp/tethrix-climb-XXXXXX";
        const int fd = mkstemp(path);
        ASSERT_GE(fd, 0);
        close(fd);
        const std::string command = std::string(TETHRIX_MAKE_TAPES) + " --climb " + c.seed + " " +
                                    std::to_string(c.frames) + " > " + path;
        EXPECT_EQ(system(command.c_str()), 0) << command;
        static tape_reader_t reader;
        testing::internal::CaptureStderr();
        const bool opened = tape_reader_open(&reader, "make_tapes_test", path);
        const std::string refusal = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(opened) << refusal;
        if (opened) {
            EXPECT_EQ(long(reader.frame_count), c.frames);
            tape_reader_close(&reader);
        }
        unlink(path);
    }
}

} // namespace
