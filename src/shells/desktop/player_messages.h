// Messages the player must see, from the tethrix program's main thread. Each
// goes to standard error as one line, as on every system. A Windows program
// started from the desktop has no console, so there a message that ends the
// program, and the notice that the game's pictures and sounds were not found,
// also show in a dialog (SDL's simple message box) that waits until the
// player dismisses it. SDL need not be initialised.
#pragma once

// Prints the fatal message (printf's format, no line end) and, on Windows,
// shows it in a dialog before returning; the caller then ends the program.
void say_fatal(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Prints the notice and, on Windows, shows it in a dialog, once a run.
void say_notice_once(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Around the checks of the command line and the tapes, whose messages other
// modules print on stderr: from collect_messages on, Windows keeps what is
// printed on stderr (at most a pipe's buffer, 64 KiB); release_messages then
// passes it on to the real stderr and, when `fatal`, shows it in a dialog,
// which waits for the player. Elsewhere both do nothing: the lines are out
// as they are printed.
void collect_messages();
void release_messages(bool fatal);
