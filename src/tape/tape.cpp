// See tape.h.
#include "tape/tape.h"

#include "files/utf8_names.h"
#include "tape/buttons.h"

#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace
{

constexpr u64 NANOSECONDS_PER_SECOND = 1000000000;

// Splits off the next blank-separated word of *cursor; false when none is left.
bool next_word(char** cursor, char** word)
{
    char* p = *cursor;
    while (*p == ' ' || *p == '\t') {
        ++p;
    }
    if (*p == '\0') {
        return false;
    }
    *word = p;
    while (*p != '\0' && *p != ' ' && *p != '\t') {
        ++p;
    }
    // The blank after the word is overwritten, so the word can be used as a string in place and
    // the line is changed. A word that ends the line leaves the cursor on the NUL, and the next
    // call returns false.
    if (*p != '\0') {
        *p++ = '\0';
    }
    *cursor = p;
    return true;
}

// "PROGRAM: PATH: line N: WHAT", then the quoted `detail` when there is one;
// the reader is closed: nothing more is read.
tape_read_t refuse_line(tape_reader_t* reader, const char* what, const char* detail,
                        size_t detail_length)
{
    static char name[QUOTE_NAME_SIZE];
    quote_name(reader->path, name, sizeof(name));
    if (detail == nullptr) {
        fprintf(stderr, "%s: %s: line %" PRIu64 ": %s\n", reader->program, name,
                reader->line_number, what);
    } else {
        char quoted[QUOTE_TEXT_SIZE];
        quote_text(detail, detail_length, quoted, sizeof(quoted));
        fprintf(stderr, "%s: %s: line %" PRIu64 ": %s '%s'\n", reader->program, name,
                reader->line_number, what, quoted);
    }
    // Closing sets the file to null, so a later tape_read_frame returns TAPE_REFUSED at once and
    // the reason is printed a single time.
    tape_reader_close(reader);
    return TAPE_REFUSED;
}

tape_read_t refuse_word(tape_reader_t* reader, const char* what, const char* word)
{
    return refuse_line(reader, what, word, strlen(word));
}

tape_read_t refuse_file(tape_reader_t* reader, const char* what)
{
    static char name[QUOTE_NAME_SIZE];
    fprintf(stderr, "%s: %s: %s\n", reader->program, quote_name(reader->path, name, sizeof(name)),
            what);
    tape_reader_close(reader);
    return TAPE_REFUSED;
}

// Parses one non-blank, non-comment line (NUL-terminated, `length` bytes);
// refuses it when it is malformed.
tape_read_t parse_frame_line(tape_reader_t* reader, char* line, size_t length, tape_frame_t* frame)
{
    // The button bits are ORed in below, so the mask has to start at 0; for "-" it stays that way.
    memset(frame, 0, sizeof(*frame));
    char* cursor = line;
    char* dt_word = nullptr;
    char* keys_word = nullptr;
    char* extra_word = nullptr;
    if (!next_word(&cursor, &dt_word) || !next_word(&cursor, &keys_word)) {
        return refuse_line(reader, "expected DT and KEYS, got", line, length);
    }
    if (next_word(&cursor, &extra_word)) {
        return refuse_word(reader, "unexpected text after KEYS:", extra_word);
    }

    // Plain decimals only: no signs, hexadecimal, infinities or NaNs.
    bool decimal = dt_word[0] != '\0';
    // Checked by hand because strtod itself takes "inf", "nan", "0x10" and "-1". A sign passes
    // only straight after an exponent letter: "1e-3" is let through, "-1" is not.
    for (const char* p = dt_word; *p != '\0'; ++p) {
        if (!((*p >= '0' && *p <= '9') || *p == '.' || *p == 'e' || *p == 'E' ||
              ((*p == '-' || *p == '+') && p > dt_word && (p[-1] == 'e' || p[-1] == 'E')))) {
            decimal = false;
        }
    }
    char* end = nullptr;
    errno = 0;
    f64 dt = decimal ? strtod(dt_word, &end) : 0.0;
    // The character check still lets malformed words through. For "1.2.3" or "1e" strtod stops
    // early and *end is not NUL, for "." it converts nothing and end equals dt_word, and "1e999"
    // sets ERANGE. errno is cleared beforehand because strtod leaves it alone on success.
    if (!decimal || end == dt_word || *end != '\0' || errno == ERANGE || !std::isfinite(dt) ||
        dt < 0.0 || dt > TAPE_MAX_FRAME_SECONDS) {
        return refuse_word(reader, "DT is not a number of seconds from 0 to 86400:", dt_word);
    }
    frame->dt_seconds = dt;

    if (strcmp(keys_word, "-") == 0) {
        return TAPE_FRAME;
    }
    const char* name = keys_word;
    // For "left,z" the first pass has length 4 and sets bit 0, then `name` moves past the comma
    // and "z" sets bit 4, giving 0x11. A doubled or trailing comma yields an empty name, which is
    // refused; a repeated button changes nothing.
    for (;;) {
        const char* comma = strchr(name, ',');
        size_t name_length = comma ? (size_t)(comma - name) : strlen(name);
        i32 button = button_by_name(name, name_length);
        if (button < 0) {
            return refuse_word(reader, "unknown button in", keys_word);
        }
        frame->held |= button_bit(button);
        if (!comma) {
            break;
        }
        name = comma + 1;
    }
    return TAPE_FRAME;
}

enum line_t : i32 {
    LINE_READ = 0,
    LINE_NONE, // the file has ended
    LINE_BAD,  // refused, and printed
};

// The next line of the file, NUL-terminated in the reader's buffer, without
// its line end; `length` bytes (a NUL inside makes strlen shorter).
line_t next_line(tape_reader_t* reader, char** line, size_t* length)
{
    // Enough to find "\r\n" after a line of the greatest length.
    const size_t SEARCHED = TAPE_MAX_LINE_BYTES + 2; // bytes
    for (;;) {
        // Taken anew on each pass, since the refill below moves the unused bytes to the front of
        // the buffer.
        char* begin = reader->buffer + reader->start;
        const size_t available = reader->end - reader->start;
        const char* newline = static_cast<const char*>(
            memchr(begin, '\n', available < SEARCHED ? available : SEARCHED));
        size_t used = 0;
        if (newline != nullptr) {
            *length = size_t(newline - begin);
            used = *length + 1;
        } else if (available >= SEARCHED || (reader->file_ended && available > 0)) {
            // The whole bound without a line end, or the file's unended last line.
            *length = available;
            used = available;
        } else if (reader->file_ended) {
            return LINE_NONE;
        }
        if (used > 0) {
            reader->line_number += 1;
            // For "0.5 -\r\n" the length is first 6 and `used` 7; dropping the carriage return
            // leaves 5, while `used` still skips the whole line.
            if (*length > 0 && begin[*length - 1] == '\r') {
                *length -= 1;
            }
            // When the whole searched span had no line end, the length is at least the limit plus
            // 2, so it exceeds the limit even after losing a carriage return.
            if (*length > TAPE_MAX_LINE_BYTES) {
                char what[96];
                snprintf(what, sizeof(what), "longer than %u bytes, starting",
                         unsigned(TAPE_MAX_LINE_BYTES));
                refuse_line(reader, what, begin, TAPE_QUOTE_BYTES + 1);
                return LINE_BAD;
            }
            // Normally this overwrites the line end. An unended last line gets its NUL just past
            // the data; file_ended is set only with fewer than SEARCHED bytes left at the front,
            // so the buffer must hold at least SEARCHED bytes.
            begin[*length] = '\0';
            reader->start += used;
            *line = begin;
            return LINE_READ;
        }
        // Keep the unused bytes, then fill the rest of the buffer.
        if (reader->start > 0) {
            // The ranges may overlap, hence memmove. A line returned earlier points into this
            // buffer and is valid only until the next call.
            memmove(reader->buffer, begin, available);
            reader->start = 0;
            reader->end = available;
        }
        const size_t got =
            fread(reader->buffer + reader->end, 1, TAPE_BUFFER_BYTES - reader->end, reader->file);
        reader->end += got;
        // A short read just goes round again; only zero bytes means the end or an error, which
        // ferror tells apart. After the end, one more pass delivers an unended last line or
        // LINE_NONE.
        if (got == 0) {
            if (ferror(reader->file)) {
                char what[160];
                snprintf(what, sizeof(what), "cannot read: %s", strerror(errno));
                refuse_file(reader, what);
                return LINE_BAD;
            }
            reader->file_ended = true;
        }
    }
}

// Back to the start of the file, for the run after the check.
bool rewind_reader(tape_reader_t* reader)
{
    if (fseek(reader->file, 0, SEEK_SET) != 0) {
        return false;
    }
    // The check has read to the end, so the stream's flags, the counters and the buffered bytes
    // all belong to the old position. Line numbers restart at 1 for messages and for the
    // byte-order mark test.
    clearerr(reader->file);
    reader->line_number = 0;
    reader->frames_read = 0;
    reader->start = 0;
    reader->end = 0;
    reader->file_ended = false;
    return true;
}

} // namespace

tape_read_t tape_read_frame(tape_reader_t* reader, tape_frame_t* frame)
{
    if (reader->file == nullptr) {
        return TAPE_REFUSED;
    }
    for (;;) {
        char* line = nullptr;
        size_t length = 0;
        const line_t got = next_line(reader, &line, &length);
        if (got == LINE_BAD) {
            return TAPE_REFUSED;
        }
        if (got == LINE_NONE) {
            // A file of only blanks and comments is refused. After at least one frame the file
            // stays open, and further calls return TAPE_END again.
            return reader->frames_read == 0 ? refuse_file(reader, "holds no frames") : TAPE_END;
        }
        if (reader->line_number == 1 && length >= 3 && memcmp(line, "\xef\xbb\xbf", 3) == 0) {
            return refuse_line(reader,
                               "starts with a byte-order mark (EF BB BF); save the file without it",
                               nullptr, 0);
        }
        // The string functions below stop at a NUL, so without this test the bytes behind it would
        // be silently ignored. It comes before the comment test, so comments are held to it too.
        if (strlen(line) != length) {
            return refuse_line(reader, "holds a NUL byte:", line, length);
        }
        const char* first = line;
        while (*first == ' ' || *first == '\t') {
            ++first;
        }
        if (*first == '\0' || *first == '#') {
            continue;
        }
        const tape_read_t parsed = parse_frame_line(reader, line, length, frame);
        if (parsed == TAPE_FRAME) {
            reader->frames_read += 1;
        }
        return parsed;
    }
}

// Both strings are kept as pointers for later messages and must outlive the reader's use. The old
// file pointer is overwritten, so a reader already in use has to be closed first.
bool tape_reader_open(tape_reader_t* reader, const char* program, const char* path)
{
    reader->program = program;
    reader->path = path;
    reader->line_number = 0;
    reader->frames_read = 0;
    reader->frame_count = 0;
    reader->start = 0;
    reader->end = 0;
    reader->file_ended = false;
    static char name[QUOTE_NAME_SIZE];
    reader->file = utf8_fopen(path, "rb");
    if (reader->file == nullptr) {
        // Saved at once, because quoting the name may change errno before it is printed.
        const int error = errno;
        fprintf(stderr, "%s: cannot open '%s': %s\n", program, quote_name(path, name, sizeof(name)),
                strerror(error));
        return false;
    }
    // A pipe cannot be read twice: its lines are checked as they run.
    if (fseek(reader->file, 0, SEEK_CUR) != 0) {
        // frame_count stays 0 here although frames may follow, and a bad line shows up only when
        // tape_read_frame reaches it.
        clearerr(reader->file);
        return true;
    }
    tape_frame_t frame;
    tape_read_t got;
    // Reads every frame and drops it, so a mistake on the last line refuses the tape before
    // anything is shown. A refusal has already printed its reason and closed the file.
    while ((got = tape_read_frame(reader, &frame)) == TAPE_FRAME) {
    }
    if (got == TAPE_REFUSED) {
        return false;
    }
    // Taken before the rewind, which sets frames_read back to 0.
    const u64 frames = reader->frames_read;
    if (!rewind_reader(reader)) {
        const int error = errno;
        fprintf(stderr, "%s: cannot read '%s' again: %s\n", program,
                quote_name(path, name, sizeof(name)), strerror(error));
        tape_reader_close(reader);
        return false;
    }
    reader->frame_count = frames;
    return true;
}

void tape_reader_close(tape_reader_t* reader)
{
    if (reader->file != nullptr) {
        fclose(reader->file);
        reader->file = nullptr;
    }
}

// The KEYS word and the end of a frame line; the characters written, or -1.
static int write_held_buttons(FILE* out, u32 held)
{
    if (held == 0) {
        return fputs("-\n", out) < 0 ? -1 : 2;
    }
    int written = 0;
    const char* separator = "";
    // Names come out in button order, not the order of pressing. With bits 0 and 4 held, "left"
    // counts 4, ",z" 2 and the line end 1, so 7 is returned.
    for (i32 button = 0; button < BUTTON_COUNT; ++button) {
        if ((held & button_bit(button)) != 0) {
            const int printed = fprintf(out, "%s%s", separator, button_name(button));
            if (printed < 0) {
                return -1;
            }
            written += printed;
            separator = ",";
        }
    }
    return fputc('\n', out) == EOF ? -1 : written + 1;
}

void write_tape_frame(FILE* out, u64 nanoseconds, u32 held)
{
    // Whole-number arithmetic keeps every nanosecond, and the zero padding keeps the places right:
    // 16666667 gives "0.016666667".
    fprintf(out, "%" PRIu64 ".%09" PRIu64 " ", nanoseconds / NANOSECONDS_PER_SECOND,
            nanoseconds % NANOSECONDS_PER_SECOND);
    write_held_buttons(out, held);
}

int write_tape_frame_seconds(FILE* out, f64 dt_seconds, u32 held)
{
    // 17 significant digits bring back the same f64 when read, so 0.1 is written as
    // 0.10000000000000001. Very small values get an exponent such as e-05, which parse_frame_line
    // accepts.
    const int seconds = fprintf(out, "%.17g ", dt_seconds);
    const int buttons = seconds < 0 ? -1 : write_held_buttons(out, held);
    return buttons < 0 ? -1 : seconds + buttons;
}
