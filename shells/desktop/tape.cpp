// Recording and reading input tapes (see tape.h).
#include "shells/desktop/tape.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#ifdef _WIN32
// Windows has no O_CLOEXEC: its counterpart keeps the tape from programs this
// one starts, and binary mode keeps the lines' ends as they are written.
constexpr int TAPE_OPEN_FLAGS = O_NOINHERIT | O_BINARY;
#else
constexpr int TAPE_OPEN_FLAGS = O_CLOEXEC;
#endif

// A failed write: say so once, keep only the whole lines, stop recording.
static void stop_after_failed_write(tape_recorder_t* recorder)
{
    const int error = errno;
    fprintf(stderr,
            "tethrix: cannot write the tape '%s': %s; recording stopped, the game goes on\n",
            recorder->path, strerror(error != 0 ? error : EIO));
    // The part of a line that did get out would make the tape unreadable.
    if (ftruncate(fileno(recorder->file), recorder->whole_bytes) != 0) {
        // Nothing more to do: the reader names the broken last line.
    }
    fclose(recorder->file);
    recorder->file = nullptr;
}

static void flush_line(tape_recorder_t* recorder, int printed)
{
    errno = 0;
    if (printed < 0 || fflush(recorder->file) != 0 || ferror(recorder->file)) {
        stop_after_failed_write(recorder);
        return;
    }
    recorder->whole_bytes += printed;
}

bool tape_create(tape_recorder_t* recorder, const char* path, bool force, const char* version)
{
    *recorder = {};
    recorder->path = path;
    const int flags = O_WRONLY | O_CREAT | TAPE_OPEN_FLAGS | (force ? O_TRUNC : O_EXCL);
    const mode_t TAPE_MODE = 0666; // before the umask
    const int fd = open(path, flags, TAPE_MODE);
    if (fd < 0) {
        if (errno == EEXIST) {
            fprintf(stderr, "tethrix: '%s' exists already; --force replaces it\n", path);
        } else {
            fprintf(stderr, "tethrix: cannot create the tape '%s': %s\n", path, strerror(errno));
        }
        return false;
    }
    recorder->file = fdopen(fd, "w");
    if (recorder->file == nullptr) {
        fprintf(stderr, "tethrix: cannot create the tape '%s': %s\n", path, strerror(errno));
        close(fd);
        return false;
    }
    const int printed =
        fprintf(recorder->file, "%s, recorded by tethrix %s; replay it with: tethrix-replay FILE\n",
                TAPE_FIRST_LINE_START, version);
    flush_line(recorder, printed);
    return true;
}

void tape_record_frame(tape_recorder_t* recorder, f64 dt_seconds, u32 held)
{
    if (recorder->file == nullptr) {
        return;
    }
    flush_line(recorder, write_script_frame_seconds(recorder->file, dt_seconds, held));
}

bool tape_read(const char* path, std::vector<script_frame_t>* frames)
{
    return read_script("tethrix", path, frames);
}
