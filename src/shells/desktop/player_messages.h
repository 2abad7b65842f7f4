// Messages the player must see, from the tethrix program's main thread. Each
// goes to standard error as one line, as on every system; the game's own
// fatal exits print theirs on standard output. A Windows program
// started from the desktop has no console, so there a message that ends the
// program, and the notice that the game's pictures and sounds were not found,
// also show in a dialog (SDL's simple message box) that waits until the
// player dismisses it, and so does the line of a fatal exit made inside the
// game (keep_last_output_line). SDL need not be initialised.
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

// From here on, Windows passes standard output on through a pipe, whose
// thread keeps the last whole line printed (at most 2047 bytes of it); the
// bytes reach the real standard output unchanged. When the program then ends
// through exit() without mark_own_exit first (the game's own fatal exits,
// which print their line on standard output), all that was printed is passed
// on and the kept line shows in a dialog, which waits for the player before
// the program ends. Elsewhere both do nothing.
void keep_last_output_line();

// Called before each end of the program that the shell makes itself after
// keep_last_output_line (a return from main too): it shows no dialog then.
void mark_own_exit();
