// See script.h.
#include "tape/script.h"

#include "tape/buttons.h"

#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstdlib>
#include <cstring>

#ifdef _WIN32
// Windows' C library has no getline: the same contract, a byte at a time.
// The line with its '\n', NUL-terminated, in *line (grown with realloc, freed
// by the caller); its length, or -1 at the end of the file or on a failure.
static ssize_t getline(char** line, size_t* capacity, FILE* file)
{
    const size_t FIRST_CAPACITY = 128; // bytes
    size_t length = 0;
    int c;
    while ((c = getc(file)) != EOF) {
        // Keeps room for this byte and the closing NUL: at capacity 128 the byte at index 126
        // still fits, the one at 127 first doubles the buffer to 256.
        if (length + 2 > *capacity) {
            const size_t grown = *capacity < FIRST_CAPACITY ? FIRST_CAPACITY : *capacity * 2;
            // Held apart from *line until it is known to be good: a failed realloc leaves the old
            // block allocated, and the caller still has to free it.
            char* bigger = (char*)realloc(*line, grown);
            if (bigger == nullptr) {
                return -1;
            }
            *line = bigger;
            *capacity = grown;
        }
        (*line)[length++] = char(c);
        if (c == '\n') {
            break;
        }
    }
    // Only an end with nothing read gives -1; a last line without '\n' is still returned.
    if (length == 0) {
        return -1;
    }
    (*line)[length] = '\0';
    return ssize_t(length);
}
#endif

namespace
{

constexpr u64 NANOSECONDS_PER_SECOND = 1000000000;

// Splits off the next blank-separated word of *cursor; false when none is left.
bool next_word(char** cursor, char** word)
{
    // Works in place: the blank after a word becomes its NUL and the cursor moves past it, so "0.5
    // -" gives "0.5", then "-".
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
    // At the line's end the cursor stays on the NUL, so the next call returns false instead of
    // running past the buffer.
    if (*p != '\0') {
        *p++ = '\0';
    }
    *cursor = p;
    return true;
}

struct script_source_t {
    const char* program;
    const char* path;
    u32 line_number;
};

void script_error(const script_source_t* source, const char* what, const char* detail)
{
    fprintf(stderr, "%s: %s: line %u: %s '%s'\n", source->program, source->path,
            source->line_number, what, detail);
}

// Parses one non-blank, non-comment line; prints the error and returns false
// when it is malformed.
bool parse_frame_line(char* line, const script_source_t* source, script_frame_t* frame)
{
    // Leaves held at 0, which is what the early return for "-" relies on.
    memset(frame, 0, sizeof(*frame));
    char* cursor = line;
    char* dt_word = nullptr;
    char* keys_word = nullptr;
    char* extra_word = nullptr;
    if (!next_word(&cursor, &dt_word) || !next_word(&cursor, &keys_word)) {
        script_error(source, "expected DT and KEYS, got", line);
        return false;
    }
    if (next_word(&cursor, &extra_word)) {
        script_error(source, "unexpected text after KEYS:", extra_word);
        return false;
    }

    // Plain decimals only: no signs, hexadecimal, infinities or NaNs.
    bool decimal = dt_word[0] != '\0';
    // An exponent's sign is let through, as in "1e-3", because "%.17g" writes very small times
    // that way; "-1" and "1-3" fail. The p > dt_word test keeps p[-1] inside the word.
    for (const char* p = dt_word; *p != '\0'; ++p) {
        if (!((*p >= '0' && *p <= '9') || *p == '.' || *p == 'e' || *p == 'E' ||
              ((*p == '-' || *p == '+') && p > dt_word && (p[-1] == 'e' || p[-1] == 'E')))) {
            decimal = false;
        }
    }
    char* end = nullptr;
    errno = 0;
    f64 dt = decimal ? strtod(dt_word, &end) : 0.0;
    // Catches what the character check lets by: strtod converts nothing of "." and stops at the
    // second point of "1.2.3", while "1e999" sets ERANGE. The order matters: when decimal is
    // false, end is still null and must not be dereferenced.
    if (!decimal || end == dt_word || *end != '\0' || errno == ERANGE || !std::isfinite(dt) ||
        dt < 0.0 || dt > SCRIPT_MAX_FRAME_SECONDS) {
        script_error(source, "DT is not a number of seconds from 0 to 86400:", dt_word);
        return false;
    }
    frame->dt_seconds = dt;

    if (strcmp(keys_word, "-") == 0) {
        return true;
    }
    const char* name = keys_word;
    for (;;) {
        const char* comma = strchr(name, ',');
        // Names inside the list end at a comma, not a NUL, so the lookup gets a length; the last
        // one runs to the end of the word.
        size_t length = comma ? (size_t)(comma - name) : strlen(name);
        i32 button = button_by_name(name, length);
        if (button < 0) {
            script_error(source, "unknown button in", keys_word);
            return false;
        }
        // A button named twice sets the same bit again, so duplicates are accepted.
        frame->held |= button_bit(button);
        if (!comma) {
            break;
        }
        name = comma + 1;
    }
    return true;
}

} // namespace

bool read_script(const char* program, const char* path, std::vector<script_frame_t>* frames)
{
    FILE* file = fopen(path, "rb");
    if (!file) {
        fprintf(stderr, "%s: cannot open '%s': %s\n", program, path, strerror(errno));
        return false;
    }
    script_source_t source = {program, path, 0};
    // Null with capacity 0 makes getline allocate the buffer; later calls reuse or grow it, and
    // one free after the loop releases it.
    char* line = nullptr;
    size_t capacity = 0;
    bool ok = true;
    ssize_t length;
    while ((length = getline(&line, &capacity, file)) >= 0) {
        // Counted before blank lines and comments are skipped, so messages give the line's place
        // in the file.
        source.line_number += 1;
        // The file is opened in binary, so a '\r' can arrive here; next_word does not split on it,
        // and it would otherwise stick to KEYS.
        while (length > 0 && (line[length - 1] == '\n' || line[length - 1] == '\r')) {
            line[--length] = '\0';
        }
        // getline's length counts NUL bytes but strlen stops at the first, so a difference means
        // that text would be silently ignored.
        if ((size_t)length != strlen(line)) {
            script_error(&source, "NUL byte in line", "");
            ok = false;
            break;
        }
        const char* first = line;
        while (*first == ' ' || *first == '\t') {
            ++first;
        }
        if (*first == '\0' || *first == '#') {
            continue;
        }
        script_frame_t frame;
        if (!parse_frame_line(line, &source, &frame)) {
            ok = false;
            break;
        }
        // Appends: what the caller had in the vector stays, and so do the frames read before a bad
        // line when the result is false.
        frames->push_back(frame);
    }
    if (ok && ferror(file)) {
        fprintf(stderr, "%s: cannot read '%s': %s\n", program, path, strerror(errno));
        ok = false;
    }
    free(line);
    fclose(file);
    return ok;
}

// The KEYS word and the end of a frame line; the characters written, or -1.
static int write_held_buttons(FILE* out, u32 held)
{
    // fputs promises only a non-negative value on success, so the two characters of "-\n" are
    // counted by hand.
    if (held == 0) {
        return fputs("-\n", out) < 0 ? -1 : 2;
    }
    int written = 0;
    const char* separator = "";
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

void write_script_frame(FILE* out, u64 nanoseconds, u32 held)
{
    // The remainder is padded to nine digits: 1000000005 ns gives "1.000000005", where an unpadded
    // 5 would read as half a second.
    fprintf(out, "%" PRIu64 ".%09" PRIu64 " ", nanoseconds / NANOSECONDS_PER_SECOND,
            nanoseconds % NANOSECONDS_PER_SECOND);
    write_held_buttons(out, held);
}

int write_script_frame_seconds(FILE* out, f64 dt_seconds, u32 held)
{
    const int seconds = fprintf(out, "%.17g ", dt_seconds);
    // Skipped when the seconds failed to print; otherwise the counts add up, as in "0.5 " and
    // "-\n" giving 4 + 2 = 6.
    const int buttons = seconds < 0 ? -1 : write_held_buttons(out, held);
    return buttons < 0 ? -1 : seconds + buttons;
}
