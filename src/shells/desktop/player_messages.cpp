// See player_messages.h.
#include "shells/desktop/player_messages.h"

#include <SDL2/SDL.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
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

#else

void collect_messages()
{}

void release_messages(bool)
{}

#endif
