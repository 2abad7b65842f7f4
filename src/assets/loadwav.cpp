// The WAV reader (see loadwav.h). Every rejection prints one line
//   "\033[0;31mERR:\033[0m (loadwav.cpp:LINE: errno: TEXT) MESSAGE\n\n"
// on standard output, where LINE is the fixed number of the check that failed
// and TEXT the pending errno's description ("None" when errno is 0), then
// clears errno and releases the block. "ERR:" is red only where standard
// output is a terminal and NO_COLOR is not set (https://no-color.org): in a
// file or a pipe the line is the same text without the colour's escape
// sequences. The file's tags that a message names are shown escaped
// (api/quote_text.h), so that no byte of the file reaches a terminal raw.
// The checks' numbers are part of the message that players and tools see, so
// they stay fixed whatever this file's layout becomes.
#include "assets/loadwav.h"

#include "api/quote_text.h"

#include <cassert>
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#ifdef _WIN32
#include <io.h>
#endif

static const char* const WAV_SOURCE_NAME = "loadwav.cpp";

// Numbers printed with each rejection, in the order the checks run.
enum wav_check_line_t {
    WAV_LINE_UNMEASURABLE = 24, // the stream's size could not be measured
    WAV_LINE_TOO_LARGE = 26,    // more bytes than a RIFF header can describe
    WAV_LINE_TOO_SMALL = 28,
    WAV_LINE_NO_MEMORY = 31,  // the block could not be allocated
    WAV_LINE_SHORT_READ = 33, // fewer bytes arrived than were measured
    WAV_LINE_CHUNK_ID = 37,
    WAV_LINE_CHUNK_SIZE = 41,
    WAV_LINE_FORMAT = 45,
    WAV_LINE_SUBCHUNK1_ID = 49,
    WAV_LINE_SUBCHUNK1_SIZE = 54,
    WAV_LINE_AUDIO_FORMAT = 58,
    WAV_LINE_SUBCHUNK2_ID = 62,
    WAV_LINE_SUBCHUNK2_SIZE = 66,
};

// The checker must know the conversions that vprintf takes: under mingw
// `printf` in the attribute means Microsoft's, which lack %zd, while the C++
// runtime's printf there is mingw's own, which has them (`gnu_printf`; clang
// knows only `printf`).
#if defined(__MINGW32__)
#define WAV_PRINTF_FORMAT(format_index, first_argument)                                            \
    __attribute__((format(gnu_printf, format_index, first_argument)))
#else
#define WAV_PRINTF_FORMAT(format_index, first_argument)                                            \
    __attribute__((format(printf, format_index, first_argument)))
#endif

// Colour on a terminal only, and never when the user asked for none.
static bool wav_in_colour()
{
    const int saved = errno; // the line reports the pending errno
    const char* no_color = getenv("NO_COLOR");
    const bool colour = isatty(fileno(stdout)) && (no_color == nullptr || no_color[0] == '\0');
    errno = saved;
    return colour;
}

WAV_PRINTF_FORMAT(2, 3) static void wav_reject(int line, const char* message, ...)
{
    const char* errno_text = errno == 0 ? "None" : strerror(errno);
    const bool colour = wav_in_colour();
    printf("%sERR:%s (%s:%d: errno: %s) ", colour ? "\033[0;31m" : "", colour ? "\033[0m" : "",
           WAV_SOURCE_NAME, line, errno_text);
    va_list args;
    va_start(args, message);
    vprintf(message, args);
    va_end(args);
    fputs("\n\n", stdout);
    errno = 0;
}

static bool tag_is(const char tag[4], const char* expected)
{
    return memcmp(tag, expected, 4) == 0;
}

// A tag as the message shows it: at most its four bytes, up to a zero byte,
// escaped.
constexpr size_t TAG_TEXT_SIZE = 4 * 4 + 1; // bytes
static const char* shown_tag(const char tag[4], char* out)
{
    const size_t length = strnlen(tag, 4);
    return quote_bytes(tag, length, length, out, TAG_TEXT_SIZE);
}

wav_header_t* wav_load(FILE* file)
{
    assert(file != nullptr && "wav_load needs an open stream: check the fopen result first");

    // Measure the file: its size is the position of its end. A stream that
    // cannot seek (a pipe) or reports no size (a directory) is refused here
    // rather than read into a block of a made-up size. A directory is told
    // apart first: it reports an end of 2 GiB - 1 in the i386 build, which
    // would otherwise cost a 2 GiB block before the read fails. The look
    // leaves errno as it was, since the rejection line reports it.
    int pending_errno = errno;
    struct stat info;
    bool is_directory = fstat(fileno(file), &info) == 0 && S_ISDIR(info.st_mode);
    errno = pending_errno;
    if (is_directory) {
        wav_reject(WAV_LINE_UNMEASURABLE, "Cannot measure the size of the file!");
        return nullptr;
    }
    long start = ftell(file);
    if (start < 0 || fseek(file, 0, SEEK_END) != 0) {
        wav_reject(WAV_LINE_UNMEASURABLE, "Cannot measure the size of the file!");
        return nullptr;
    }
    long end = ftell(file);
    if (end < start || fseek(file, start, SEEK_SET) != 0) {
        wav_reject(WAV_LINE_UNMEASURABLE, "Cannot measure the size of the file!");
        return nullptr;
    }
    ssize_t file_size = ssize_t(end);

    // RIFF sizes are 32-bit: anything longer is not a WAVE file but a wrong
    // measurement (a directory reports an end of 2^63 - 1), not worth a block.
    constexpr long long riff_max_file_size = 0xFFFFFFFFll + 8; // bytes
    if ((long long)end > riff_max_file_size) {
        wav_reject(WAV_LINE_TOO_LARGE, "File is too large to be a WAVE file ('%lld' bytes)!",
                   (long long)end);
        return nullptr;
    }

    if (file_size < ssize_t(WAV_HEADER_SIZE)) {
        wav_reject(WAV_LINE_TOO_SMALL, "File is too small to contain a valid WAVE header!");
        return nullptr;
    }

    wav_header_t* header = (wav_header_t*)malloc(size_t(file_size));
    if (header == nullptr) {
        wav_reject(WAV_LINE_NO_MEMORY, "Cannot allocate '%zd' bytes to read the file!", file_size);
        return nullptr;
    }
    size_t got = fread(header, 1, size_t(file_size), file);
    if (got != size_t(file_size)) {
        // A partly filled block would hand out garbage as samples.
        wav_reject(WAV_LINE_SHORT_READ, "Read '%zd' bytes where '%zd' were expected!", ssize_t(got),
                   file_size);
        free(header);
        return nullptr;
    }

    char tag_text[TAG_TEXT_SIZE];
    if (!tag_is(header->chunk_id, "RIFF")) {
        wav_reject(WAV_LINE_CHUNK_ID, "Invalid chunk descriptor '%s' where 'RIFF' was expected!",
                   shown_tag(header->chunk_id, tag_text));
    } else if (u32(header->chunk_size + 8u) != u32(file_size)) {
        wav_reject(WAV_LINE_CHUNK_SIZE, "Invalid chunk_size '%d' where '%zd' was expected!",
                   i32(header->chunk_size), file_size - 8);
    } else if (!tag_is(header->format, "WAVE")) {
        wav_reject(WAV_LINE_FORMAT, "Invalid format '%s' where 'WAVE' was expected!",
                   shown_tag(header->format, tag_text));
    } else if (!tag_is(header->subchunk1_id, "fmt ")) {
        wav_reject(WAV_LINE_SUBCHUNK1_ID, "Invalid subchunk id '%s' where 'fmt ' was expected!",
                   shown_tag(header->subchunk1_id, tag_text));
    } else if (header->subchunk1_size != 16u) {
        wav_reject(
            WAV_LINE_SUBCHUNK1_SIZE,
            "Invalid subchunk size '%d' where '16' was expected, this file might not contain "
            "PCM encoded data!",
            i32(header->subchunk1_size));
    } else if (header->audio_format != 1) {
        wav_reject(WAV_LINE_AUDIO_FORMAT, "Invalid audio format '%d' only '1 (PCM)' is supported!",
                   int(header->audio_format));
    } else if (!tag_is(header->subchunk2_id, "data")) {
        wav_reject(WAV_LINE_SUBCHUNK2_ID, "Invalid subchunk id '%s' where 'data' was expected!",
                   shown_tag(header->subchunk2_id, tag_text));
    } else if (header->subchunk2_size != u32(file_size - ssize_t(WAV_HEADER_SIZE))) {
        wav_reject(WAV_LINE_SUBCHUNK2_SIZE, "Invalid subchunk size '%d' where '%zd' was expected!",
                   i32(header->subchunk2_size), file_size - ssize_t(WAV_HEADER_SIZE));
    } else {
        return header;
    }
    free(header);
    return nullptr;
}
