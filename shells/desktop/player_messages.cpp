// See player_messages.h.
#include "shells/desktop/player_messages.h"

#include <SDL2/SDL.h>

#include <cstdarg>
#include <cstdio>

namespace
{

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
    say(SDL_MESSAGEBOX_ERROR, "Tethrix - error", format, arguments);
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
    say(SDL_MESSAGEBOX_WARNING, "Tethrix - notice", format, arguments);
    va_end(arguments);
}
