// The replay script format: what the generator writes the replay driver reads
// back as the same frames, with the very frame times the generator ran the
// game with (nanoseconds / 1e9). Malformed scripts are checked on the replay
// driver itself (tests/tools).
#include "tape/script.h"

#include "tape/buttons.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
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

TEST(Script, MeasuredFrameTimesReadBackAsTheSameDoubles)
{
    // Frame times as a clock gives them: none is a short decimal, some are
    // tiny (printed with an exponent), one is the format's limit.
    const f64 written[] = {
        0.016666666666666666,
        0.016666666666666607,
        0.0,
        1e-9,
        0.1 + 0.2,
        1.0 / 3.0,
        86400.0,
        0.033333333333333215,
        2.5e-05,
    };
    char* text = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&text, &size);
    ASSERT_NE(out, nullptr);
    size_t counted = 0;
    for (size_t i = 0; i < sizeof(written) / sizeof(written[0]); ++i) {
        const int printed = write_script_frame_seconds(out, written[i], u32(i) & ALL_BUTTONS);
        ASSERT_GT(printed, 0);
        counted += size_t(printed);
    }
    fclose(out);
    EXPECT_EQ(counted, size);
    char path[] = "/tmp/tethrix-script-XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, text, size), ssize_t(size));
    close(fd);
    free(text);

    std::vector<script_frame_t> frames;
    ASSERT_TRUE(read_script("script_test", path, &frames));
    unlink(path);
    ASSERT_EQ(frames.size(), sizeof(written) / sizeof(written[0]));
    for (size_t i = 0; i < frames.size(); ++i) {
        EXPECT_EQ(memcmp(&frames[i].dt_seconds, &written[i], sizeof(f64)), 0)
            << "frame " << i << ": " << frames[i].dt_seconds;
        EXPECT_EQ(frames[i].held, u32(i));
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
