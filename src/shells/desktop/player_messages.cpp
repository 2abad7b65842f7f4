// See player_messages.h.
#include "shells/desktop/player_messages.h"

#include <SDL2/SDL.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <windows.h>
#endif

namespace
{

const char* const FATAL_TITLE = "Tethrix - error";
const char* const NOTICE_TITLE = "Tethrix - notice";

#ifdef _WIN32
constexpr bool MESSAGES_IN_DIALOGS = true;
#else
constexpr bool MESSAGES_IN_DIALOGS = false;
#endif

// Prints the message as a line on standard error; on Windows shows it in a
// dialog of `kind` with `title` too.
void say(Uint32 kind, const char* title, const char* format, va_list arguments)
{
    const size_t MESSAGE_SIZE = 2048; // bytes, longer messages are cut
    static char message[MESSAGE_SIZE];
    vsnprintf(message, sizeof(message), format, arguments);
    fprintf(stderr, "%s\n", message);
    fflush(stderr);
    if (MESSAGES_IN_DIALOGS) {
        // Fails only where no dialog can be shown; the line is out already.
        SDL_ShowSimpleMessageBox(kind, title, message, nullptr);
    }
}

} // namespace

void say_fatal(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    say(SDL_MESSAGEBOX_ERROR, FATAL_TITLE, format, arguments);
    va_end(arguments);
}

void say_notice_once(const char* format, ...)
{
    static bool said = false;
    if (said) {
        return;
    }
    said = true;
    va_list arguments;
    va_start(arguments, format);
    say(SDL_MESSAGEBOX_WARNING, NOTICE_TITLE, format, arguments);
    va_end(arguments);
}

#ifdef _WIN32

namespace
{

int collecting_pipe[2] = {-1, -1}; // read and write ends while collecting
int real_stderr = -1;              // fd 2 before collecting; -1 when there was none

} // namespace

void collect_messages()
{
    const unsigned PIPE_SIZE = 65536; // bytes, more than the checks ever print
    fflush(stderr);
    if (_pipe(collecting_pipe, PIPE_SIZE, _O_BINARY) != 0) {
        collecting_pipe[0] = collecting_pipe[1] = -1;
        return;
    }
    real_stderr = _dup(2);
    _dup2(collecting_pipe[1], 2);
}

void release_messages(bool fatal)
{
    if (collecting_pipe[1] < 0) {
        return;
    }
    fflush(stderr);
    if (real_stderr >= 0) {
        _dup2(real_stderr, 2);
        _close(real_stderr);
    } else {
        _close(2);
    }
    _close(collecting_pipe[1]);
    const size_t TEXT_SIZE = 4096; // bytes shown; the real stderr gets all
    static char text[TEXT_SIZE];
    size_t kept = 0;
    char block[512];
    int got = 0;
    while ((got = _read(collecting_pipe[0], block, sizeof(block))) > 0) {
        if (real_stderr >= 0) {
            _write(2, block, unsigned(got));
        }
        const size_t room = sizeof(text) - 1 - kept;
        const size_t taken = size_t(got) < room ? size_t(got) : room;
        memcpy(text + kept, block, taken);
        kept += taken;
    }
    text[kept] = '\0';
    _close(collecting_pipe[0]);
    collecting_pipe[0] = collecting_pipe[1] = -1;
    real_stderr = -1;
    if (fatal && kept > 0) {
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, FATAL_TITLE, text, nullptr);
    }
}

namespace
{

const size_t LINE_SIZE = 2048; // bytes of a kept line, longer lines are cut
int output_pipe = -1;          // read end of the pipe behind fd 1
int real_stdout = -1;          // fd 1 before keeping; -1 when there was none
int stdout_mode = _O_TEXT;     // fd 1's mode before keeping
HANDLE output_thread = nullptr;
char last_line[LINE_SIZE]; // the thread's until it is joined
volatile LONG own_exit = 0;

// Writes all of the block to fd, as far as it takes it.
void write_all(int fd, const char* block, int size)
{
    while (size > 0) {
        const int written = _write(fd, block, unsigned(size));
        if (written <= 0) {
            return;
        }
        block += written;
        size -= written;
    }
}

// The pipe's reader: passes every byte on and keeps the last whole line,
// without its line end, until the last write end is closed.
unsigned __stdcall pass_output_on(void*)
{
    static char line[LINE_SIZE];
    size_t used = 0;
    char block[512];
    int got = 0;
    while ((got = _read(output_pipe, block, sizeof(block))) > 0) {
        if (real_stdout >= 0) {
            write_all(real_stdout, block, got);
        }
        for (int i = 0; i < got; ++i) {
            const char c = block[i];
            if (c == '\n') {
                line[used] = '\0';
                memcpy(last_line, line, used + 1);
                used = 0;
            } else if (c != '\r' && used < sizeof(line) - 1) {
                line[used++] = c;
            }
        }
    }
    return 0;
}

// At exit: everything printed goes on to the real standard output, then an
// exit the shell did not make shows the last line in a dialog.
void show_last_output_line()
{
    if (output_thread == nullptr) {
        return;
    }
    fflush(stdout);
    // Gives fd 1 back; the pipe's last write end closes with it, so the
    // thread ends once it has passed on all that is in the pipe.
    if (real_stdout >= 0) {
        _dup2(real_stdout, 1);
        _setmode(1, stdout_mode);
    } else {
        _close(1);
    }
    // Bounded, so that a write end kept open elsewhere cannot hold the exit.
    const DWORD DRAIN_WAIT = 10000; // ms
    const bool drained = WaitForSingleObject(output_thread, DRAIN_WAIT) == WAIT_OBJECT_0;
    if (drained && own_exit == 0 && last_line[0] != '\0') {
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, FATAL_TITLE, last_line, nullptr);
    }
}

} // namespace

void keep_last_output_line()
{
    const unsigned PIPE_SIZE = 65536; // bytes
    if (atexit(show_last_output_line) != 0) {
        return;
    }
    fflush(stdout);
    int ends[2] = {-1, -1};
    if (_pipe(ends, PIPE_SIZE, _O_BINARY | _O_NOINHERIT) != 0) {
        return;
    }
    // The pipe's write end takes fd 1's mode (text, unless set otherwise), so
    // the bytes written are the ones written before; they are passed on as
    // they are.
    const int mode = _setmode(1, _O_BINARY);
    stdout_mode = mode != -1 ? mode : _O_TEXT;
    if (mode != -1) {
        _setmode(1, mode);
    }
    _setmode(ends[1], stdout_mode);
    real_stdout = _dup(1);
    if (real_stdout >= 0) {
        _setmode(real_stdout, _O_BINARY);
    }
    output_pipe = ends[0];
    output_thread = HANDLE(_beginthreadex(nullptr, 0, pass_output_on, nullptr, 0, nullptr));
    if (output_thread == nullptr) {
        _close(ends[0]);
        _close(ends[1]);
        return;
    }
    if (_dup2(ends[1], 1) != 0) {
        // fd 1 stays as it was; the thread ends with the pipe's write end.
        _close(ends[1]);
        WaitForSingleObject(output_thread, INFINITE);
        CloseHandle(output_thread);
        output_thread = nullptr;
        return;
    }
    _close(ends[1]);
}

void mark_own_exit()
{
    InterlockedExchange(&own_exit, 1);
}

#else

void collect_messages()
{}

void release_messages(bool)
{}

void keep_last_output_line()
{}

void mark_own_exit()
{}

#endif
