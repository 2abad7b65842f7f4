// The tethrix program's command line, read with GNU conventions (getopt_long:
// long options, "--option=VALUE" or "--option VALUE", unique abbreviations,
// "--" ending the options). --help prints the usage on standard output and
// --version the name and version, both ending with status 0; an unknown
// option, a missing argument, a stray argument or --record with --play print
// two lines on standard error in the GNU form, "tethrix: " and what is wrong,
// then "Try 'tethrix --help' for more information.", and end with status 2. No options: the program
// runs as it always has. Main thread, before start-up; the paths point into
// argv.
#pragma once

#include <cstdio>

struct command_line_t {
    bool fullscreen;         // start in desktop fullscreen
    const char* record_path; // --record FILE, or null
    const char* play_path;   // --play FILE, or null
    bool force;              // --record may replace an existing FILE
};

constexpr int COMMAND_LINE_RUN = -1; // no exit: start the game
constexpr int EXIT_USAGE = 2;        // exit status for a command line that cannot be used

// The program's version, "MAJOR.MINOR.PATCH" as the build's project gives it.
const char* program_version();

// Reads argv into `options`. Returns COMMAND_LINE_RUN, or the status to exit
// with after what it printed to `out` (help, version) or `err` (usage errors).
int read_command_line(int argc, char** argv, command_line_t* options, FILE* out, FILE* err);
