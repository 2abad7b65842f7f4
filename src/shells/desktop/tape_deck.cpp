// Recording and reading input tapes (see tape.h).
#include "shells/desktop/tape_deck.h"

#include "files/utf8_names.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#ifdef _WIN32
#include <io.h>
#include <windows.h>

// Windows has no O_CLOEXEC: its counterpart keeps the tape from programs this
// one starts, and binary mode keeps the lines' ends as they are written.
constexpr int TAPE_OPEN_FLAGS = O_NOINHERIT | O_BINARY;
// A file that is open cannot be removed.
constexpr bool TAPE_REMOVED_WHILE_OPEN = false;

bool tape_lock_file(int fd)
{
    HANDLE file = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    OVERLAPPED whole_file = {};
    return LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD,
                      MAXDWORD, &whole_file) != 0;
}
#else
#include <sys/file.h>

constexpr int TAPE_OPEN_FLAGS = O_CLOEXEC;
constexpr bool TAPE_REMOVED_WHILE_OPEN = true;

bool tape_lock_file(int fd)
{
    return flock(fd, LOCK_EX | LOCK_NB) == 0;
}
#endif

// The recording in progress, as tape_end_for_stop finds it from another
// thread: the main thread holds the lock while it writes a line, creates or
// finishes the tape, so that the stop never sees half a line's bookkeeping.
static std::mutex recording_lock;
static tape_recorder_t* recording = nullptr; // under recording_lock

// A tape name as the messages show it: escaped, so that no byte of it
// reaches a terminal raw. Main thread; valid until the next call.
static const char* shown(const char* path)
{
    static char name[QUOTE_NAME_SIZE];
    return quote_name(path, name, sizeof(name));
}

// A failed write: say so once, keep only the whole lines, stop recording.
static void stop_after_failed_write(tape_recorder_t* recorder)
{
    const int error = errno;
    fprintf(stderr,
            "tethrix: cannot write the tape '%s': %s; recording stopped, the game goes on\n",
            shown(recorder->path), strerror(error != 0 ? error : EIO));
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
    if (utf8_is_directory(path)) {
        fprintf(stderr, "tethrix: '%s' is a directory; --record takes a file name\n", shown(path));
        return false;
    }
    // Emptied only once the lock is held: a second recorder must not cut
    // the first one's tape before it is refused.
    const int flags = O_WRONLY | O_CREAT | TAPE_OPEN_FLAGS | (force ? 0 : O_EXCL);
    const mode_t TAPE_MODE = 0666; // before the umask
    const int fd = utf8_open(path, flags, TAPE_MODE);
    if (fd < 0) {
        const int error = errno;
        if (error == EEXIST) {
            fprintf(stderr, "tethrix: '%s' exists already; --force replaces it\n", shown(path));
        } else if (error == EISDIR) {
            fprintf(stderr, "tethrix: '%s' is a directory; --record takes a file name\n",
                    shown(path));
        } else {
            fprintf(stderr, "tethrix: cannot create the tape '%s': %s\n", shown(path),
                    strerror(error));
        }
        return false;
    }
    if (!tape_lock_file(fd)) {
        fprintf(stderr, "tethrix: '%s' is being recorded by another tethrix\n", shown(path));
        close(fd);
        return false;
    }
    // Only a regular file is emptied: a device (/dev/full, a terminal) is
    // written as it is.
    struct stat opened = {};
    recorder->removable = fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode);
    if (recorder->removable && ftruncate(fd, 0) != 0) {
        const int error = errno;
        fprintf(stderr, "tethrix: cannot create the tape '%s': %s\n", shown(path), strerror(error));
        close(fd);
        return false;
    }
    const std::lock_guard<std::mutex> hold(recording_lock);
    recorder->file = fdopen(fd, "w");
    if (recorder->file == nullptr) {
        const int error = errno;
        fprintf(stderr, "tethrix: cannot create the tape '%s': %s\n", shown(path), strerror(error));
        close(fd);
        return false;
    }
    recording = recorder;
    char recorded_by[64];
    snprintf(recorded_by, sizeof(recorded_by), "tethrix %s", version);
    const int printed = write_tape_first_line(recorder->file, recorded_by);
    flush_line(recorder, printed);
    return true;
}

void tape_record_frame(tape_recorder_t* recorder, f64 dt_seconds, u32 held)
{
    if (recorder->file == nullptr) {
        return;
    }
    const std::lock_guard<std::mutex> hold(recording_lock);
    flush_line(recorder, write_tape_frame_seconds(recorder->file, dt_seconds, held));
    recorder->frames += 1;
}

static void close_tape(tape_recorder_t* recorder)
{
    if (recorder->file != nullptr) {
        fclose(recorder->file);
        recorder->file = nullptr;
    }
}

void tape_finish(tape_recorder_t* recorder)
{
    const std::lock_guard<std::mutex> hold(recording_lock);
    if (recording == recorder) {
        recording = nullptr;
    }
    if (recorder->path == nullptr || recorder->frames > 0) {
        return;
    }
    // Only a regular file goes, never a device (/dev/full, a terminal)
    // recorded into; removed while the lock is still held where the system
    // allows it, so no other recorder's file goes. Windows refuses to remove
    // an open file: there it is closed first.
    if (!TAPE_REMOVED_WHILE_OPEN) {
        close_tape(recorder);
    }
    if (recorder->removable && utf8_remove(recorder->path) != 0 && errno != ENOENT) {
        const int error = errno;
        fprintf(stderr, "tethrix: cannot remove the empty tape '%s': %s\n", shown(recorder->path),
                strerror(error));
    }
    close_tape(recorder);
    recorder->path = nullptr;
}

bool tape_open(tape_reader_t* reader, const char* path)
{
    return tape_reader_open(reader, "tethrix", path);
}

void tape_end_for_stop(f64 wait_seconds)
{
    // The main thread may be writing a line: it is given `wait_seconds` to
    // finish it. A write stuck for longer is left as it is (as after a kill,
    // at most that line is lost).
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::duration<f64>(wait_seconds);
    const auto POLL = std::chrono::milliseconds(5);
    while (!recording_lock.try_lock()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return;
        }
        std::this_thread::sleep_for(POLL);
    }
    // Kept locked: the process ends now, and no more line may start.
    tape_recorder_t* recorder = recording;
    if (recorder == nullptr || recorder->file == nullptr || !recorder->removable) {
        return;
    }
    if (recorder->frames == 0) {
        // As tape_finish: a tape without frames held nothing of a run.
        unlink(recorder->path);
        return;
    }
    // Every line was flushed whole; a line cut short by an error is not
    // counted in whole_bytes.
    if (ftruncate(fileno(recorder->file), recorder->whole_bytes) != 0) {
        // Nothing more to do: the reader names the broken last line.
    }
}
