// The command line of tethrix (see command_line.h).
#include "shells/desktop/command_line.h"

#include <getopt.h>

#ifndef TETHRIX_VERSION
#error "TETHRIX_VERSION is the project's version, given by desktop/CMakeLists.txt"
#endif

namespace
{

const char USAGE[] =
    "Usage: tethrix [OPTION]...\n"
    "Play Tethrix: climb a shaft of rooms with a box and its hook on a rope.\n"
    "Run it in a directory that holds the game's data/ folder.\n"
    "\n"
    "  --fullscreen     start in desktop fullscreen (F11 switches)\n"
    "  --record FILE    play as usual and record the input as a tape in FILE\n"
    "  --force          let --record replace a FILE that exists\n"
    "  --play FILE      show the run recorded on the tape FILE (Escape ends it)\n"
    "  --help           print this help and exit\n"
    "  --version        print the name and version and exit\n"
    "\n"
    "Keys: arrows move, z jumps (and starts), x throws and pulls the hook, s reels\n"
    "it in, Escape quits, F11 switches fullscreen. On a game controller: d-pad or\n"
    "left stick, A jumps (Start too), X throws, B reels in; hold Back and Start\n"
    "together for a second to quit.\n"
    "A tape replays headless with: tethrix-replay FILE\n";

enum option_id_t : int {
    // Values start above every character code, so none can equal the '?' that getopt_long returns
    // for a bad option; OPTION_VERSION, for example, is 261.
    OPTION_FULLSCREEN = 256,
    OPTION_RECORD,
    OPTION_PLAY,
    OPTION_FORCE,
    OPTION_HELP,
    OPTION_VERSION,
};

// With a null flag field, getopt_long returns the last field as the id; the all-zero entry ends
// the table. An unambiguous prefix also matches: "--rec FILE" records, while "--f" fits two names
// and is refused.
const struct option LONG_OPTIONS[] = {
    {"fullscreen", no_argument, nullptr, OPTION_FULLSCREEN},
    {"record", required_argument, nullptr, OPTION_RECORD},
    {"play", required_argument, nullptr, OPTION_PLAY},
    {"force", no_argument, nullptr, OPTION_FORCE},
    {"help", no_argument, nullptr, OPTION_HELP},
    {"version", no_argument, nullptr, OPTION_VERSION},
    {nullptr, 0, nullptr, 0},
};

int usage_error(FILE* err)
{
    fputs(USAGE, err);
    return EXIT_USAGE;
}

} // namespace

const char* program_version()
{
    return TETHRIX_VERSION;
}

// Returns COMMAND_LINE_RUN only when the whole line is accepted; on any other result `options` may
// be partly filled.
int read_command_line(int argc, char** argv, command_line_t* options, FILE* out, FILE* err)
{
    *options = {};
    // getopt keeps its place in globals: start over, for callers that read
    // more than one command line (the tests). Its own messages ("unrecognized
    // option", "requires an argument") go to standard error, before the usage.
    optind = 0;
    opterr = 1;
    int id = 0;
    // The leading "+" stops at the first non-option, which is then refused:
    // the options are never reordered behind the caller's back.
    while ((id = getopt_long(argc, argv, "+", LONG_OPTIONS, nullptr)) != -1) {
        switch (id) {
        case OPTION_FULLSCREEN:
            options->fullscreen = true;
            break;
        case OPTION_RECORD:
            // Points into argv, with no copy made, so argv must outlive `options`. If the option
            // is repeated, the last FILE wins.
            options->record_path = optarg;
            break;
        case OPTION_PLAY:
            options->play_path = optarg;
            break;
        case OPTION_FORCE:
            options->force = true;
            break;
        // Acts at once, in argument order: "--help --bogus" returns 0, "--bogus --help" is a usage
        // error.
        case OPTION_HELP:
            fputs(USAGE, out);
            return 0;
        case OPTION_VERSION:
            fprintf(out, "tethrix %s\n", TETHRIX_VERSION);
            return 0;
        // Unknown options, ambiguous prefixes and missing arguments all end here, after getopt's
        // own message.
        default:
            return usage_error(err);
        }
    }
    // optind now indexes the first argument not consumed: for "tethrix --play a b" it is 3 with
    // argc 4, so 'b' is named.
    if (optind < argc) {
        fprintf(err, "tethrix: unexpected argument '%s'\n", argv[optind]);
        return usage_error(err);
    }
    if (options->record_path != nullptr && options->play_path != nullptr) {
        fprintf(err, "tethrix: --record and --play cannot be used together\n");
        return usage_error(err);
    }
    // Checked after the loop, so --force may stand before or after --record.
    if (options->force && options->record_path == nullptr) {
        fprintf(err, "tethrix: --force only goes with --record\n");
        return usage_error(err);
    }
    return COMMAND_LINE_RUN;
}
