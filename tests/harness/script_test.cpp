// The replay script format: what the generator writes the replay driver reads
// back as the same frames, with the very frame times the generator ran the
// game with (nanoseconds / 1e9). Malformed scripts are checked on the replay
// driver itself (tests/tools).
#include "harness/script.h"

#include "harness/buttons.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace
{

struct written_frame_t {
    u64 nanoseconds;
    u32 held;
};

TEST(Script, WrittenFramesReadBackAsTheSameFrames)
{
    const written_frame_t written[] = {
        {0, 0},
        {16666667, button_bit(BUTTON_Z)},
        {1, button_bit(BUTTON_LEFT) | button_bit(BUTTON_X)},
        {250000000, ALL_BUTTONS},
        {86400000000000ull, button_bit(BUTTON_F12) | button_bit(BUTTON_ESCAPE)},
        {123456789, button_bit(BUTTON_F3)},
    };
    char path[] = "/tmp/tethrix-script-XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    FILE* file = fdopen(fd, "w");
    ASSERT_NE(file, nullptr);
    fputs("# a comment, then a blank line\n\n", file);
    for (const written_frame_t& frame : written) {
        write_script_frame(file, frame.nanoseconds, frame.held);
    }
    fclose(file);

    std::vector<script_frame_t> frames;
    ASSERT_TRUE(read_script("script_test", path, &frames));
    unlink(path);
    ASSERT_EQ(frames.size(), sizeof(written) / sizeof(written[0]));
    for (size_t i = 0; i < frames.size(); ++i) {
        EXPECT_EQ(frames[i].held, written[i].held) << "frame " << i;
        EXPECT_EQ(frames[i].dt_seconds, (f64)written[i].nanoseconds / 1e9) << "frame " << i;
    }
}

TEST(Script, HeldButtonsAreWrittenByNameInButtonOrder)
{
    char* text = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&text, &size);
    ASSERT_NE(out, nullptr);
    write_script_frame(out, 16666667,
                       button_bit(BUTTON_F3) | button_bit(BUTTON_ESCAPE) | button_bit(BUTTON_LEFT));
    write_script_frame(out, 2000000000, 0);
    fclose(out);
    EXPECT_EQ(std::string(text), "0.016666667 left,escape,f3\n2.000000000 -\n");
    free(text);
}

} // namespace
