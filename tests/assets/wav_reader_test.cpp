// Tests of the WAV reader: each header check with its exact line, the errno
// text, accepted unusual files, and streams that cannot be measured or read
// in full (a FIFO, a directory, a stream that delivers less than it claims);
// the file's bytes shown escaped, and "ERR:" red on a terminal only (a real
// pseudo-terminal), never with NO_COLOR.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <termios.h>

#include "assets/loadwav.h"
#include "tests/assets/wav_bytes.h"

// The line as a file or a pipe receives it: no colour.
static std::string err_line(int line, const char* errno_text, const std::string& message)
{
    // The numbers the tests pass are lines of loadwav.cpp, so an edit there that moves a check
    // must be matched here. The two line feeds give the message line and the blank one that
    // load_on_a_terminal later waits for.
    return std::string("ERR: (loadwav.cpp:") + std::to_string(line) + ": errno: " + errno_text +
           ") " + message + "\n\n";
}

// Runs wav_load on an open stream and returns what it printed.
static std::string load_capturing(FILE* file, wav_header_t** result)
{
    // The capture sends standard output to a file, so a message is expected here in its uncoloured
    // form. wav_load leaves the stream open, and closing it is up to the caller.
    testing::internal::CaptureStdout();
    *result = wav_load(file);
    fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

static std::string load_file_capturing(const std::string& path, wav_header_t** result)
{
    FILE* file = fopen(path.c_str(), "rb");
    // EXPECT and not ASSERT, because ASSERT macros need a function that returns void.
    EXPECT_NE(file, nullptr) << path;
    std::string out = load_capturing(file, result);
    fclose(file);
    return out;
}

// One malformed file and its expected report: the loadwav.cpp line of the check that must fire,
// and the text that follows the errno part.
struct bad_wav_case_t {
    const char* name;
    std::vector<u8> bytes;
    int line;
    std::string message;
};

// The base file is 52 bytes long (44 of header, 8 of samples) and otherwise valid, so the reader
// gets as far as the changed tag. Tags lie at offsets 0, 8, 12 and 36.
static std::vector<u8> with_tag(size_t offset, const char tag[4])
{
    std::vector<u8> bytes = wav_bytes(8);
    put_tag(bytes, offset, tag);
    return bytes;
}

// Used for the three size fields at offsets 4, 16 and 40. The reader prints them as signed
// numbers: 0xFFFFFFF0 at offset 4 is reported as -16.
static std::vector<u8> with_u32(size_t offset, u32 value)
{
    std::vector<u8> bytes = wav_bytes(8);
    put_u32(bytes, offset, value);
    return bytes;
}

// Used for the format code at offset 20, which is also reported as signed: 0xFFFE appears as -2.
static std::vector<u8> with_u16(size_t offset, u16 value)
{
    std::vector<u8> bytes = wav_bytes(8);
    put_u16(bytes, offset, value);
    return bytes;
}

// The file grows but its chunk_size stays 44. With 6 extra bytes it is 58 long, and 58 - 8 = 50 is
// what the reader then expects.
static std::vector<u8> appended(size_t extra)
{
    std::vector<u8> bytes = wav_bytes(8);
    bytes.resize(bytes.size() + extra, 0);
    return bytes;
}

static std::vector<bad_wav_case_t> bad_wav_cases()
{
    // Padded to 64 bytes so that it passes the minimum size and is refused for its first tag
    // instead.
    std::vector<u8> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    png.resize(64, 0);
    std::vector<u8> truncated = wav_bytes(8);
    // One byte short of a header. The boundary's other side, a file of exactly 44 bytes, is among
    // the accepted files below.
    truncated.resize(43);
    // A 40-byte "fmt " chunk, as WAVE_FORMAT_EXTENSIBLE files have.
    std::vector<u8> extensible = with_u32(16, 40);
    put_u16(extensible, 20, 0xFFFE);

    // For the 52-byte base file the right values are 52 - 8 = 44 for chunk_size and 52 - 44 = 8
    // for the data size. A tag is shown up to its first zero byte, with a backslash doubled and
    // unprintable bytes as hex escapes.
    return {
        {"empty file", {}, 28, "File is too small to contain a valid WAVE header!"},
        {"43 bytes", truncated, 28, "File is too small to contain a valid WAVE header!"},
        {"png data", png, 37, "Invalid chunk descriptor '\\x89PNG' where 'RIFF' was expected!"},
        {"terminal control bytes", with_tag(0, "\033[2J"), 37,
         "Invalid chunk descriptor '\\x1b[2J' where 'RIFF' was expected!"},
        {"a backslash", with_tag(8, "A\\VI"), 45,
         "Invalid format 'A\\\\VI' where 'WAVE' was expected!"},
        {"tag with a zero byte", with_tag(0, "RI\0F"), 37,
         "Invalid chunk descriptor 'RI' where 'RIFF' was expected!"},
        {"bytes appended", appended(6), 41, "Invalid chunk_size '44' where '50' was expected!"},
        {"chunk_size negative", with_u32(4, 0xFFFFFFF0u), 41,
         "Invalid chunk_size '-16' where '44' was expected!"},
        {"not WAVE", with_tag(8, "AVI "), 45, "Invalid format 'AVI ' where 'WAVE' was expected!"},
        {"no fmt chunk", with_tag(12, "junk"), 49,
         "Invalid subchunk id 'junk' where 'fmt ' was expected!"},
        {"extensible fmt", extensible, 54,
         "Invalid subchunk size '40' where '16' was expected, this file might not contain PCM "
         "encoded data!"},
        {"float samples", with_u16(20, 3), 58,
         "Invalid audio format '3' only '1 (PCM)' is supported!"},
        {"extensible code with a 16-byte fmt", with_u16(20, 0xFFFE), 58,
         "Invalid audio format '-2' only '1 (PCM)' is supported!"},
        {"LIST before data", with_tag(36, "LIST"), 62,
         "Invalid subchunk id 'LIST' where 'data' was expected!"},
        {"data size too big", with_u32(40, 9), 66,
         "Invalid subchunk size '9' where '8' was expected!"},
        {"data size negative", with_u32(40, 0xFFFFFFFFu), 66,
         "Invalid subchunk size '-1' where '8' was expected!"},
    };
}

TEST(WavReader, EachMalformedHeaderIsRejectedWithItsLineAndMessage)
{
    scratch_dir_t dir;
    for (const bad_wav_case_t& c : bad_wav_cases()) {
        SCOPED_TRACE(c.name);
        std::string path = dir.write("bad.wav", c.bytes);
        // A value left over from writing the file would be named in the message in place of
        // "None".
        errno = 0;
        // A non-null start, never dereferenced, so that the null check below can pass only on what
        // wav_load returned.
        wav_header_t* result = reinterpret_cast<wav_header_t*>(1);
        std::string out = load_file_capturing(path, &result);
        EXPECT_EQ(out, err_line(c.line, "None", c.message));
        EXPECT_EQ(result, nullptr);
        EXPECT_EQ(errno, 0);
    }
}

TEST(WavReader, PendingErrnoIsNamedThenCleared)
{
    scratch_dir_t dir;
    std::string path = dir.write("short.wav", std::vector<u8>(10, 0));
    FILE* file = fopen(path.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    wav_header_t* result = nullptr;

    errno = ENOENT; // left by an unrelated failed open
    std::string first = load_capturing(file, &result);
    EXPECT_EQ(first,
              err_line(28, strerror(ENOENT), "File is too small to contain a valid WAVE header!"));
    EXPECT_EQ(errno, 0);

    rewind(file);
    // Nothing sets errno again between the two loads, so "None" here shows that the first one
    // cleared it.
    std::string second = load_capturing(file, &result);
    EXPECT_EQ(second, err_line(28, "None", "File is too small to contain a valid WAVE header!"));
    fclose(file);
}

TEST(WavReader, CanonicalFilesAreReturnedWholeWhateverTheirFormat)
{
    struct accepted_case_t {
        const char* name;
        std::vector<u8> bytes;
    };
    // Total sizes are 54, 60, 49 and 44 bytes. The odd 49 has no padding byte after its samples,
    // and 44 is a bare header, the smallest file accepted.
    const accepted_case_t cases[] = {
        {"mono 16-bit 48 kHz", wav_bytes(10)},
        {"stereo 16-bit 44.1 kHz", wav_bytes(16, 2, 44100)},
        {"8-bit mono", wav_bytes(5, 1, 8000, 8)},
        {"no samples at all", wav_bytes(0)},
    };
    scratch_dir_t dir;
    for (const accepted_case_t& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = dir.write("ok.wav", c.bytes);
        FILE* file = fopen(path.c_str(), "rb");
        ASSERT_NE(file, nullptr);
        wav_header_t* result = nullptr;
        std::string out = load_capturing(file, &result);
        EXPECT_EQ(out, "");
        ASSERT_NE(result, nullptr);
        // The result points at one block holding header and samples together, so it can be
        // compared with the file in a single pass.
        EXPECT_EQ(memcmp(result, c.bytes.data(), c.bytes.size()), 0);
        EXPECT_EQ(ftell(file), long(c.bytes.size())) << "the stream is left at its end";
        fclose(file);
        // The block belongs to the caller and is released with free.
        free(result);
    }
}

// A stream that claims `claimed` bytes when measured but delivers only
// `delivered` of them, like a file cut short between measuring and reading.
struct shrinking_stream_t {
    // The end of the stream as shrinking_seek reports it.
    long claimed;
    // Where reading stops; bytes must hold at least this many.
    long delivered;
    long position;
    std::vector<u8> bytes;
};

static ssize_t shrinking_read(void* cookie, char* buffer, size_t size)
{
    shrinking_stream_t* s = static_cast<shrinking_stream_t*>(cookie);
    long left = s->delivered - s->position;
    // The sign is tested before the cast, since a seek to the claimed end makes left negative (60
    // - 144 = -84) and size_t would turn that into a huge count. Returning 0 means end of file.
    size_t n = left <= 0 ? 0 : (size_t(left) < size ? size_t(left) : size);
    for (size_t i = 0; i < n; ++i) {
        buffer[i] = char(s->bytes[size_t(s->position) + i]);
    }
    s->position += long(n);
    return ssize_t(n);
}

static int shrinking_seek(void* cookie, off64_t* offset, int whence)
{
    shrinking_stream_t* s = static_cast<shrinking_stream_t*>(cookie);
    // SEEK_END counts from the claimed size, not the delivered one, which is what misleads a
    // reader that measures by seeking.
    long base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? s->position : s->claimed;
    s->position = base + long(*offset);
    *offset = s->position;
    return 0;
}

// No close function is set, so fclose leaves the cookie alone. The struct stays with the caller
// and must outlive the stream.
static FILE* open_shrinking(shrinking_stream_t* s)
{
    cookie_io_functions_t io = {};
    io.read = shrinking_read;
    io.seek = shrinking_seek;
    return fopencookie(s, "rb", io);
}

TEST(WavReader, AReadShorterThanMeasuredIsRejected)
{
    shrinking_stream_t s = {};
    s.bytes = wav_bytes(100);
    s.claimed = long(s.bytes.size());
    // Enough for a whole header but short of the 144 bytes claimed, so the byte count must cause
    // the refusal, not the header checks.
    s.delivered = 60;
    FILE* file = open_shrinking(&s);
    ASSERT_NE(file, nullptr);
    wav_header_t* result = reinterpret_cast<wav_header_t*>(1);
    errno = 0;
    std::string out = load_capturing(file, &result);
    fclose(file);
    EXPECT_EQ(out, err_line(33, "None", "Read '60' bytes where '144' were expected!"));
    EXPECT_EQ(result, nullptr);
}

TEST(WavReader, AStreamClaimingMoreThanRiffCanDescribeIsRejectedUnread)
{
    if (sizeof(long) < 8) {
        GTEST_SKIP() << "a 32-bit stream position cannot reach 4 GiB";
    }
    shrinking_stream_t s = {};
    s.bytes = wav_bytes(8);
    // The 32-bit chunk_size leaves out the file's first 8 bytes, so the largest file it can
    // describe has 0xFFFFFFFF + 8 bytes. This is one more: 4294967304.
    s.claimed = long(0xFFFFFFFFll + 9);
    s.delivered = long(s.bytes.size());
    FILE* file = open_shrinking(&s);
    ASSERT_NE(file, nullptr);
    wav_header_t* result = reinterpret_cast<wav_header_t*>(1);
    errno = 0;
    std::string out = load_capturing(file, &result);
    fclose(file);
    EXPECT_EQ(out,
              err_line(26, "None", "File is too large to be a WAVE file ('4294967304' bytes)!"));
    EXPECT_EQ(result, nullptr);
}

TEST(WavReader, AFifoIsRejectedAsUnmeasurable)
{
    scratch_dir_t dir;
    std::string path = dir.path + "/pipe.wav";
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    // Opened for reading and writing so that the open does not wait for a writer.
    int fd = open(path.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    // The stream takes over the descriptor, so fclose below closes both.
    FILE* file = fdopen(fd, "rb");
    ASSERT_NE(file, nullptr);
    errno = 0;
    wav_header_t* result = reinterpret_cast<wav_header_t*>(1);
    std::string out = load_capturing(file, &result);
    fclose(file);
    // Seeking in a FIFO fails with ESPIPE, which the reader names and then clears.
    EXPECT_EQ(out, err_line(24, strerror(ESPIPE), "Cannot measure the size of the file!"));
    EXPECT_EQ(result, nullptr);
    EXPECT_EQ(errno, 0);
}

TEST(WavReader, ADirectoryOpenedAsAFileIsRejectedInOneLine)
{
    scratch_dir_t dir;
    FILE* file = fopen(dir.path.c_str(), "rb");
    ASSERT_NE(file, nullptr) << "Linux opens directories for reading";
    wav_header_t* result = reinterpret_cast<wav_header_t*>(1);
    errno = 0;
    std::string out = load_capturing(file, &result);
    fclose(file);
    EXPECT_EQ(result, nullptr);
    // What seeking to a directory's end yields depends on the file system, so the test fixes just
    // the start and shape of the message, not which check refuses it.
    EXPECT_EQ(out.rfind("ERR: (loadwav.cpp:", 0), 0u) << out;
    EXPECT_EQ(out.find('\n'), out.size() - 2) << "one line and a blank one: " << out;
    EXPECT_EQ(errno, 0);
}

// What wav_load prints while standard output is a pseudo-terminal in raw
// mode (no line-end translation), read back from its other side.
static std::string load_on_a_terminal(const std::string& path)
{
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    EXPECT_GE(master, 0);
    EXPECT_EQ(grantpt(master), 0);
    EXPECT_EQ(unlockpt(master), 0);
    // The terminal side can be opened only after grantpt and unlockpt.
    const int terminal = open(ptsname(master), O_RDWR | O_NOCTTY);
    EXPECT_GE(terminal, 0);
    struct termios mode = {};
    EXPECT_EQ(tcgetattr(terminal, &mode), 0);
    // Otherwise the terminal would turn each line feed into "\r\n", and the loop below would not
    // find its "\n\n".
    cfmakeraw(&mode);
    EXPECT_EQ(tcsetattr(terminal, TCSANOW, &mode), 0);

    // Text already buffered must go to the old output before the descriptor is switched.
    fflush(stdout);
    const int saved_stdout = dup(STDOUT_FILENO);
    dup2(terminal, STDOUT_FILENO);
    FILE* file = fopen(path.c_str(), "rb");
    EXPECT_NE(file, nullptr);
    errno = 0;
    wav_header_t* result = wav_load(file);
    fclose(file);
    // The message has to be flushed while descriptor 1 is still the terminal; after the dup2 below
    // it would go to the original output.
    fflush(stdout);
    dup2(saved_stdout, STDOUT_FILENO);
    close(saved_stdout);
    EXPECT_EQ(result, nullptr);

    // Every line ends with a blank one: read up to it.
    std::string out;
    struct pollfd ready = {master, POLLIN, 0};
    const int WAIT_MS = 10000; // ms, generous for a busy machine
    char buffer[512];
    // A timeout or a failed read also ends the loop. The partial text is then returned, and the
    // caller's comparison fails instead of the test hanging.
    while (out.size() < 2 || out.compare(out.size() - 2, 2, "\n\n") != 0) {
        if (poll(&ready, 1, WAIT_MS) <= 0) {
            break;
        }
        const ssize_t got = read(master, buffer, sizeof(buffer));
        if (got <= 0) {
            break;
        }
        out.append(buffer, size_t(got));
    }
    close(terminal);
    close(master);
    return out;
}

TEST(WavReader, ErrIsRedOnATerminalOnlyAndNeverWithNoColor)
{
    scratch_dir_t dir;
    const std::string path = dir.write("bad.wav", with_tag(8, "AVI "));
    const std::string message = "Invalid format 'AVI ' where 'WAVE' was expected!";
    const std::string plain = err_line(45, "None", message);
    // substr(4) drops the plain "ERR:", so the colour codes enclose those four characters and
    // nothing after them.
    const std::string red = "\033[0;31mERR:\033[0m" + plain.substr(4);
    const char* saved = getenv("NO_COLOR");
    // Copied because setenv and unsetenv may invalidate the text getenv returned. Afterwards the
    // pointer itself serves only to tell set from unset.
    const std::string saved_value = saved != nullptr ? saved : "";
    const struct {
        const char* name;
        const char* no_color; // null: unset
        bool terminal;
        std::string expected;
    } cases[] = {
        {"a terminal", nullptr, true, red},
        {"a terminal with NO_COLOR", "1", true, plain},
        {"a terminal with NO_COLOR empty, as if unset", "", true, red},
        {"a file", nullptr, false, plain},
    };
    // The cases share one process and alternate between red and plain, so they also require
    // NO_COLOR and the kind of output to be looked up afresh for each load.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.no_color == nullptr) {
            unsetenv("NO_COLOR");
        } else {
            setenv("NO_COLOR", c.no_color, 1);
        }
        wav_header_t* result = nullptr;
        const std::string out =
            c.terminal ? load_on_a_terminal(path) : load_file_capturing(path, &result);
        EXPECT_EQ(out, c.expected);
    }
    // Puts the environment back for the tests that run after this one, keeping an empty value
    // distinct from an unset one.
    if (saved != nullptr) {
        setenv("NO_COLOR", saved_value.c_str(), 1);
    } else {
        unsetenv("NO_COLOR");
    }
}
