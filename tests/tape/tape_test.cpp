// The tape format: what the generator writes the replay driver reads
// back as the same frames, with the very frame times the generator ran the
// game with (nanoseconds / 1e9); and the reader's refusals, a table of bad
// files: each refused with its line, in one short line that holds no byte of
// the file raw. Malformed lines are also checked on the replay driver itself
// (tests/tools).
#include "tape/tape.h"

#include "tape/buttons.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

// Reads every frame of the tape at `path`; false when it was refused.
bool read_tape(const char* program, const char* path, std::vector<tape_frame_t>* frames)
{
    // One reader serves all calls, so opening must work on a reader that earlier tapes have used,
    // and calls must not overlap.
    static tape_reader_t reader;
    if (!tape_reader_open(&reader, program, path)) {
        return false;
    }
    tape_frame_t frame;
    tape_read_t got;
    while ((got = tape_read_frame(&reader, &frame)) == TAPE_FRAME) {
        frames->push_back(frame);
    }
    tape_reader_close(&reader);
    // The loop stops at whatever is not a frame, so the last result tells a clean end from a
    // refusal. Frames read before a refusal stay in the vector.
    return got == TAPE_END;
}

// A scratch file holding `content`; removed by the destructor.
struct scratch_file_t {
    // mkstemp replaces the X's in place, so each object needs its own writable array, and the
    // destructor finds the final name in it.
    char path[64] = "/tmp/tethrix-tape-XXXXXX";
    explicit scratch_file_t(const std::string& content)
    {
        // EXPECT rather than ASSERT: a fatal assertion returns a value expression from the
        // function, which a constructor cannot do.
        const int fd = mkstemp(path);
        EXPECT_GE(fd, 0);
        EXPECT_EQ(write(fd, content.data(), content.size()), ssize_t(content.size()));
        close(fd);
    }
    ~scratch_file_t()
    {
        unlink(path);
    }
};

// What the reader says on standard error about the tape at `path`, and
// whether it read it through.
struct reading_t {
    bool accepted;
    // Frames handed out before the end or the refusal.
    size_t frames;
    std::string said;
};

// Points descriptor 2 at a scratch file while the tape is read, then restores it and reads the
// file back. The whole process's standard error is diverted meanwhile.
reading_t read_capturing_errors(const char* path)
{
    // Text still buffered from earlier must go out to the real standard error, not into the
    // capture.
    fflush(stderr);
    char said_path[] = "/tmp/tethrix-said-XXXXXX";
    const int said_fd = mkstemp(said_path);
    const int saved = dup(2);
    dup2(said_fd, 2);
    std::vector<tape_frame_t> frames;
    reading_t reading = {};
    reading.accepted = read_tape("tape_test", path, &frames);
    reading.frames = frames.size();
    // Flushed while descriptor 2 is still the scratch file; after the swap back, buffered text
    // would miss the capture.
    fflush(stderr);
    dup2(saved, 2);
    close(saved);
    char buffer[4096];
    // said_fd shares its file offset with the descriptor dup2 made from it, so it stands behind
    // the text just written and has to be rewound.
    lseek(said_fd, 0, SEEK_SET);
    ssize_t got = 0;
    while ((got = read(said_fd, buffer, sizeof(buffer))) > 0) {
        reading.said.append(buffer, size_t(got));
    }
    close(said_fd);
    unlink(said_path);
    return reading;
}

struct written_frame_t {
    u64 nanoseconds;
    u32 held;
};

TEST(Script, WrittenFramesReadBackAsTheSameFrames)
{
    // The rows include the ends of the format: one nanosecond is the last of the nine decimals,
    // and 86400000000000 is the limit of 86400 seconds.
    const written_frame_t written[] = {
        {0, 0},
        {16666667, button_bit(BUTTON_Z)},
        {1, button_bit(BUTTON_LEFT) | button_bit(BUTTON_X)},
        {250000000, ALL_BUTTONS},
        {86400000000000ull, button_bit(BUTTON_F12) | button_bit(BUTTON_ESCAPE)},
        {123456789, button_bit(BUTTON_F3)},
    };
    char path[] = "/tmp/tethrix-tape-XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    FILE* file = fdopen(fd, "w");
    ASSERT_NE(file, nullptr);
    // Neither line yields a frame, so the count below must still equal the rows written.
    fputs("# a comment, then a blank line\n\n", file);
    for (const written_frame_t& frame : written) {
        write_tape_frame(file, frame.nanoseconds, frame.held);
    }
    fclose(file);

    std::vector<tape_frame_t> frames;
    ASSERT_TRUE(read_tape("tape_test", path, &frames));
    unlink(path);
    ASSERT_EQ(frames.size(), sizeof(written) / sizeof(written[0]));
    for (size_t i = 0; i < frames.size(); ++i) {
        EXPECT_EQ(frames[i].held, written[i].held) << "frame " << i;
        // Exact equality is meant: 16666667 is written as 0.016666667, and parsing that gives the
        // double nearest to it, as does dividing by 1e9.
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
        // The row's index doubles as its mask: row 3 holds the two lowest bits. Indices stop at 8,
        // so the reading side can expect plain i.
        const int printed = write_tape_frame_seconds(out, written[i], u32(i) & ALL_BUTTONS);
        ASSERT_GT(printed, 0);
        counted += size_t(printed);
    }
    // Closing the stream brings text and size up to date; both are used only after it, and the
    // buffer is then ours to free.
    fclose(out);
    EXPECT_EQ(counted, size);
    char path[] = "/tmp/tethrix-tape-XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, text, size), ssize_t(size));
    close(fd);
    free(text);

    std::vector<tape_frame_t> frames;
    ASSERT_TRUE(read_tape("tape_test", path, &frames));
    unlink(path);
    ASSERT_EQ(frames.size(), sizeof(written) / sizeof(written[0]));
    for (size_t i = 0; i < frames.size(); ++i) {
        // Comparing bytes is stricter than ==, which would let -0.0 pass for 0.0.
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
    write_tape_frame(out, 16666667,
                     button_bit(BUTTON_F3) | button_bit(BUTTON_ESCAPE) | button_bit(BUTTON_LEFT));
    write_tape_frame(out, 2000000000, 0);
    fclose(out);
    // The mask was put together as f3, escape, left, yet the names come out by button number. A
    // frame with nothing held gets "-", and whole seconds keep their nine decimals.
    EXPECT_EQ(std::string(text), "0.016666667 left,escape,f3\n2.000000000 -\n");
    free(text);
}

struct bad_tape_t {
    const char* name;
    // A std::string, since some contents hold NUL bytes that would end a C string early.
    std::string content;
    const char* said; // what the one line on standard error holds
};

std::string repeated(char byte, size_t count)
{
    return std::string(count, byte);
}

// A frame line of exactly `length` bytes: the time led by zeros.
std::string frame_line_of_length(size_t length)
{
    // The tail ".5 -" takes 4 bytes, so a length of 4097 gets 4093 zeros. A length below 4 would
    // wrap around.
    std::string line = repeated('0', length - 4) + ".5 -";
    EXPECT_EQ(line.size(), length);
    return line;
}

TEST(Script, BadScriptsAreRefusedWithTheirLineInOneShortLine)
{
    using namespace std::string_literals;
    const std::string frame = "0.016666668 -\n";
    // The s suffix keeps what follows a NUL in a literal. "0.0\0" is split from "16" because \016
    // would be read as one octal escape. The comment over the bound is "#" plus 4096 bytes, one
    // too many.
    const bad_tape_t cases[] = {
        {"unknown button", frame + frame + "0.016 z,q\n", "line 3: unknown button in 'z,q'"},
        {"line over the bound",
         frame + frame_line_of_length(TAPE_MAX_LINE_BYTES + 1) + "\n" + frame,
         "line 2: longer than 4096 bytes"},
        {"comment over the bound", "#" + repeated('c', TAPE_MAX_LINE_BYTES) + "\n" + frame,
         "line 1: longer than 4096 bytes"},
        {"no line end, over the bound", frame + repeated('7', 3 * TAPE_BUFFER_BYTES),
         "line 2: longer than 4096 bytes, starting '7777777777777777777777777777777777777777...'"},
        // A reader that stops at the NUL would take these lines as good.
        {"NUL after the keys", frame + "0.016 -\0 x\n"s,
         "line 2: holds a NUL byte: '0.016 -\\x00 x'"},
        {"NUL in a comment", "# tethrix tape\0\n"s + frame, "line 1: holds a NUL byte"},
        {"NUL in the time",
         "0.0\0"s
         "16 -\n" +
             frame,
         "line 1: holds a NUL byte"},
        {"byte-order mark", "\xef\xbb\xbf# tethrix tape 1\n" + frame,
         "line 1: starts with a byte-order mark"},
        {"byte-order mark before a frame", "\xef\xbb\xbf" + frame,
         "line 1: starts with a byte-order mark"},
        {"terminal title sequence", frame + "0.016 \x1b]0;owned\x07\n",
         "line 2: unknown button in '\\x1b]0;owned\\x07'"},
        {"screen clearing sequence", "\x1b[2J\x1b[H -\n",
         "line 1: DT is not a number of seconds from 0 to 86400: '\\x1b[2J\\x1b[H'"},
        {"long bad word", frame + "0.016 " + repeated('q', 300) + "\n",
         "line 2: unknown button in 'qqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqq...'"},
        {"high bytes", "0.016 z\xc3\xa9\n", "line 1: unknown button in 'z\\xc3\\xa9'"},
        {"empty file", "", "holds no frames"},
        {"header only", "# tethrix tape 1, recorded by tethrix 1.0.0\n", "holds no frames"},
        {"blank lines and comments", "\n  \n# a\n\r\n", "holds no frames"},
    };
    for (const bad_tape_t& bad : cases) {
        SCOPED_TRACE(bad.name);
        scratch_file_t file(bad.content);
        const reading_t reading = read_capturing_errors(file.path);
        EXPECT_FALSE(reading.accepted);
        EXPECT_NE(reading.said.find(bad.said), std::string::npos) << reading.said;
        // The path must first appear at offset 11, right after the program's name, colon and
        // space.
        EXPECT_EQ(reading.said.find(file.path), std::string("tape_test: ").size()) << reading.said;
        // One line, short, and only printable ASCII.
        EXPECT_EQ(std::count(reading.said.begin(), reading.said.end(), '\n'), 1) << reading.said;
        // Quoting the long bad word in full would break this: 300 letters come on top of 11 bytes
        // of program name and 24 of path.
        EXPECT_LT(reading.said.size(), 320u) << reading.said;
        for (char c : reading.said) {
            EXPECT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7f)) << int(c);
        }
    }
}

TEST(Script, AFileWithoutLineEndsIsRefusedWithoutReadingOn)
{
    // /dev/zero never ends: a reader that looked for the line's end would
    // never come back.
    const reading_t reading = read_capturing_errors("/dev/zero");
    EXPECT_FALSE(reading.accepted);
    // Each byte there is a NUL, yet the length is what must be reported.
    EXPECT_NE(reading.said.find("line 1: longer than 4096 bytes"), std::string::npos)
        << reading.said;
}

TEST(Script, LinesUpToTheBoundAndAnUnendedLastLineAreRead)
{
    const std::string longest = frame_line_of_length(TAPE_MAX_LINE_BYTES);
    // Both frame lines and the comment are exactly 4096 bytes long; the carriage return on the
    // second comes on top and must not count. With the unended last line that makes three frames.
    const std::string content =
        longest + "\n" + longest + "\r\n#" + repeated('c', TAPE_MAX_LINE_BYTES - 1) + "\n0.25 z";
    scratch_file_t file(content);
    std::vector<tape_frame_t> frames;
    ASSERT_TRUE(read_tape("tape_test", file.path, &frames));
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[2].dt_seconds, 0.25);
    EXPECT_EQ(frames[2].held, button_bit(BUTTON_Z));
}

TEST(Script, AScriptLongerThanTheBufferReadsEveryFrameInOrder)
{
    // Lines fall across the buffer's refills at every offset.
    std::string content;
    const u32 FRAMES = 40000;
    for (u32 i = 0; i < FRAMES; ++i) {
        // Line lengths vary with i: 9 gives "9.9 z" and 100 gives "3.100 -".
        content +=
            std::to_string(i % 97) + "." + std::to_string(i) + (i % 3 == 0 ? " z\n" : " -\n");
    }
    scratch_file_t file(content);
    tape_reader_t* reader = new tape_reader_t();
    ASSERT_TRUE(tape_reader_open(reader, "tape_test", file.path));
    // The total is already known here, before the first frame is read.
    EXPECT_EQ(reader->frame_count, FRAMES);
    tape_frame_t frame;
    for (u32 i = 0; i < FRAMES; ++i) {
        ASSERT_EQ(tape_read_frame(reader, &frame), TAPE_FRAME) << i;
        // strtod on the same text gives the expected double, so the comparison can be exact.
        EXPECT_EQ(frame.dt_seconds,
                  strtod((std::to_string(i % 97) + "." + std::to_string(i)).c_str(), nullptr));
        EXPECT_EQ(frame.held, i % 3 == 0 ? button_bit(BUTTON_Z) : 0u);
    }
    EXPECT_EQ(tape_read_frame(reader, &frame), TAPE_END);
    tape_reader_close(reader);
    delete reader;
}

TEST(Script, QuotedTextIsShortAndPrintable)
{
    char out[QUOTE_TEXT_SIZE];
    const std::string every_byte = [] {
        std::string text;
        for (int b = 0; b < 256; ++b) {
            text += char(b);
        }
        return text;
    }();
    quote_text(every_byte.data(), every_byte.size(), out, sizeof(out));
    // Forty bytes are quoted before the dots: 32 control bytes, four characters each, and the
    // eight from space to the apostrophe.
    EXPECT_STREQ(out,
                 "\\x00\\x01\\x02\\x03\\x04\\x05\\x06\\x07\\x08\\x09\\x0a\\x0b\\x0c\\x0d\\x0e\\x0f"
                 "\\x10\\x11\\x12\\x13\\x14\\x15\\x16\\x17\\x18\\x19\\x1a\\x1b\\x1c\\x1d\\x1e\\x1f"
                 " !\"#$%&'...");
    // Bytes 0x5a to 0x81 are exactly 40, so no dots follow. The backslash comes out doubled, which
    // keeps it apart from the start of an escape.
    quote_text(every_byte.data() + 0x5a, 40, out, sizeof(out));
    EXPECT_STREQ(out, "Z[\\\\]^_`abcdefghijklmnopqrstuvwxyz{|}~\\x7f\\x80\\x81");
}

} // namespace
