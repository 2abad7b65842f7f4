// Recording tapes (shells/desktop/tape_deck.h) on real files: a tape that ends
// after exactly one frame is kept and plays that frame, one that ends before
// its first frame is removed again; an existing file is kept unless forced; a
// full disk stops the recording with one line and leaves whole lines; the
// stop from another thread leaves the tape whole to its last line (or removes
// it when it holds no frame); and the messages show tape names escaped.
#include <gtest/gtest.h>

#include "shells/desktop/tape_deck.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

constexpr f64 FRAME_SECONDS = 1.0 / 60.0; // s

struct scratch_dir_t {
    char path[64] = "/tmp/tethrix-tape-test-XXXXXX";
    scratch_dir_t()
    {
        EXPECT_NE(mkdtemp(path), nullptr);
    }
    std::string file(const char* name) const
    {
        return std::string(path) + "/" + name;
    }
    ~scratch_dir_t()
    {
        const std::string command = std::string("rm -rf '") + path + "'";
        EXPECT_EQ(system(command.c_str()), 0);
    }
};

bool exists(const std::string& path)
{
    struct stat status = {};
    return stat(path.c_str(), &status) == 0;
}

std::string contents(const std::string& path)
{
    std::string text;
    FILE* file = fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return text;
    }
    char buffer[4096];
    size_t got = 0;
    while ((got = fread(buffer, 1, sizeof(buffer), file)) > 0) {
        text.append(buffer, got);
    }
    fclose(file);
    return text;
}

// The frames the tape reader finds on the tape, or -1 when it refuses it.
long frames_played(const std::string& path)
{
    static tape_reader_t reader;
    testing::internal::CaptureStderr();
    const bool opened = tape_open(&reader, path.c_str());
    const std::string refusal = testing::internal::GetCapturedStderr();
    if (!opened) {
        return -1;
    }
    EXPECT_EQ(refusal, "");
    long frames = 0;
    tape_frame_t frame;
    while (tape_read_frame(&reader, &frame) == TAPE_FRAME) {
        frames += 1;
    }
    tape_reader_close(&reader);
    return frames;
}

// tape_finish, as the program ends a recording, then the stream closed,
// which the program leaves to the end of the process.
void finish(tape_recorder_t* recorder)
{
    tape_finish(recorder);
    if (recorder->file != nullptr) {
        fclose(recorder->file);
        recorder->file = nullptr;
    }
}

// The stop as the watchdog makes it, in a child process that ends right
// after (it keeps the recording's lock, as the process is ending).
void stop_in_a_child()
{
    const f64 NO_WAIT = 0.0; // s: the lock is free
    const pid_t child = fork();
    if (child == 0) {
        tape_end_for_stop(NO_WAIT);
        _exit(0);
    }
    int status = -1;
    EXPECT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST(Tape, ARecordingEndingAfterItsFirstFrameIsKeptAndOneBeforeItIsRemoved)
{
    scratch_dir_t dir;
    // Frames recorded before the recording ends (Escape, closing the window
    // or a stop signal once the first frame was recorded; a window that never
    // opened).
    for (const u64 frames : {u64(0), u64(1), u64(2)}) {
        SCOPED_TRACE(frames);
        const std::string path = dir.file("run.tape");
        tape_recorder_t recorder;
        ASSERT_TRUE(tape_create(&recorder, path.c_str(), false, "9.8.7"));
        for (u64 i = 0; i < frames; ++i) {
            tape_record_frame(&recorder, FRAME_SECONDS, i + 1 == frames ? 0x100u : 0u);
        }
        finish(&recorder);
        if (frames == 0) {
            EXPECT_FALSE(exists(path)) << "a tape without frames held nothing of a run";
        } else {
            EXPECT_EQ(frames_played(path), long(frames));
            EXPECT_EQ(contents(path).rfind("# tethrix tape 1, recorded by tethrix 9.8.7;", 0), 0u);
            unlink(path.c_str());
        }
    }
}

TEST(Tape, AnExistingFileIsKeptUnlessForced)
{
    scratch_dir_t dir;
    const std::string path = dir.file("old.tape");
    FILE* old = fopen(path.c_str(), "w");
    fputs("0.5 z\n", old);
    fclose(old);
    tape_recorder_t recorder;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(tape_create(&recorder, path.c_str(), false, "1"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "tethrix: '" + path + "' exists already; --force replaces it\n");
    EXPECT_EQ(contents(path), "0.5 z\n");
    ASSERT_TRUE(tape_create(&recorder, path.c_str(), true, "1"));
    tape_record_frame(&recorder, FRAME_SECONDS, 0);
    finish(&recorder);
    EXPECT_EQ(frames_played(path), 1);
}

TEST(Tape, AFullDiskStopsTheRecordingWithOneLine)
{
    if (!exists("/dev/full")) {
        GTEST_SKIP() << "no /dev/full on this machine";
    }
    tape_recorder_t recorder;
    testing::internal::CaptureStderr();
    // The first line already fails (the device takes no byte).
    ASSERT_TRUE(tape_create(&recorder, "/dev/full", true, "1"));
    tape_record_frame(&recorder, FRAME_SECONDS, 0);
    tape_record_frame(&recorder, FRAME_SECONDS, 0);
    finish(&recorder);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said, "tethrix: cannot write the tape '/dev/full': No space left on device; "
                    "recording stopped, the game goes on\n");
    EXPECT_EQ(recorder.file, nullptr);
    EXPECT_TRUE(exists("/dev/full")) << "a device is never removed";
}

TEST(Tape, AStopFromAnotherThreadLeavesTheTapeWholeToItsLastLine)
{
    scratch_dir_t dir;
    // Stopped while the recording holds frames, with half a line on disk (a
    // write cut short), and before its first frame.
    const std::string path = dir.file("stopped.tape");
    tape_recorder_t recorder;
    ASSERT_TRUE(tape_create(&recorder, path.c_str(), false, "1"));
    tape_record_frame(&recorder, FRAME_SECONDS, 0);
    tape_record_frame(&recorder, FRAME_SECONDS, 0x1u);
    const std::string whole = contents(path);
    const int fd = open(path.c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "0.0166", 6), 6);
    close(fd);
    stop_in_a_child();
    EXPECT_EQ(contents(path), whole);
    EXPECT_EQ(frames_played(path), 2);
    finish(&recorder);
}

TEST(Tape, AStopBeforeTheFirstFrameRemovesTheTape)
{
    scratch_dir_t dir;
    const std::string path = dir.file("early.tape");
    tape_recorder_t recorder;
    ASSERT_TRUE(tape_create(&recorder, path.c_str(), false, "1"));
    stop_in_a_child();
    EXPECT_FALSE(exists(path));
    finish(&recorder);
}

TEST(Tape, MessagesShowTapeNamesEscaped)
{
    scratch_dir_t dir;
    const std::string hostile = dir.file("\033]0;owned\a.tape");
    const std::string shown = std::string(dir.path) + "/\\x1b]0;owned\\x07.tape";
    FILE* old = fopen(hostile.c_str(), "w");
    ASSERT_NE(old, nullptr);
    fclose(old);
    const std::string directory = dir.file("\033[2J");
    ASSERT_EQ(mkdir(directory.c_str(), 0700), 0);
    const std::string missing = dir.file("no\033[2J/run.tape");
    const struct {
        std::string path;
        std::string line;
    } cases[] = {
        {hostile, "tethrix: '" + shown + "' exists already; --force replaces it\n"},
        {directory, "tethrix: '" + std::string(dir.path) +
                        "/\\x1b[2J' is a directory; --record takes a file name\n"},
        {missing, "tethrix: cannot create the tape '" + std::string(dir.path) +
                      "/no\\x1b[2J/run.tape': No such file or directory\n"},
    };
    for (const auto& c : cases) {
        tape_recorder_t recorder;
        testing::internal::CaptureStderr();
        EXPECT_FALSE(tape_create(&recorder, c.path.c_str(), false, "1"));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line);
    }
    // Played: the reader names it the same way.
    static tape_reader_t reader;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(tape_open(&reader, hostile.c_str()));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "tethrix: " + shown + ": holds no frames\n");
}

} // namespace
