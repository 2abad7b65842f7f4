// Names as UTF-8 text on every system: the command line's arguments and the
// file names the programs open, create and remove. Linux passes the bytes
// through as they are. Windows' C library reads a narrow name in the ANSI
// code page (1252 in western Europe: "Läufer" in UTF-8 becomes "LÃ¤ufer",
// and anything outside the page becomes '?'), so there the command line is
// read as UTF-16 and converted, and every call below converts the UTF-8 name
// to UTF-16 for the wide call of the C library. Main thread; a name that is
// not valid UTF-8 fails with EILSEQ on Windows.
#pragma once

#include <cstdio>
#include <sys/types.h>

// Replaces argc and argv with the process's command line as UTF-8 (Windows:
// GetCommandLineW split by CommandLineToArgvW; the strings are kept for the
// whole run). Elsewhere, and when Windows cannot give it, leaves them as
// they are.
void utf8_command_line(int* argc, char*** argv);

// The current directory as UTF-8 into `out`; false when it cannot be had.
bool utf8_current_directory(char* out, size_t out_size);

// fopen, open, remove and "is a directory" for a UTF-8 name.
FILE* utf8_fopen(const char* path, const char* mode);
int utf8_open(const char* path, int flags, mode_t mode);
int utf8_remove(const char* path);
bool utf8_is_directory(const char* path);
