// The command line of tethrix (see command_line.h).
#include "shells/desktop/command_line.h"

#include "tape/tape.h"

#include <cstring>
#include <getopt.h>

#ifndef TETHRIX_VERSION
#error "TETHRIX_VERSION is the project's version, given by desktop/CMakeLists.txt"
#endif

namespace
{

const char USAGE[] =
    "Usage: tethrix [OPTION]...\n"
    "Play Tethrix: climb a shaft of rooms with a box and its hook on a rope.\n"
    "The pictures and sounds come from the data/ folder in the current directory,\n"
    "or else from the one beside the program; the installed command finds its own.\n"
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
    OPTION_FULLSCREEN = 256,
    OPTION_RECORD,
    OPTION_PLAY,
    OPTION_FORCE,
    OPTION_HELP,
    OPTION_VERSION,
};

const struct option LONG_OPTIONS[] = {
    {"fullscreen", no_argument, nullptr, OPTION_FULLSCREEN},
    {"record", required_argument, nullptr, OPTION_RECORD},
    {"play", required_argument, nullptr, OPTION_PLAY},
    {"force", no_argument, nullptr, OPTION_FORCE},
    {"help", no_argument, nullptr, OPTION_HELP},
    {"version", no_argument, nullptr, OPTION_VERSION},
    {nullptr, 0, nullptr, 0},
};

// A usage error in the GNU form: the line saying what is wrong, then where
// the help is. The program is named "tethrix" whatever argv[0] says (the
// installed command runs it under a longer path).
int usage_error(FILE* err)
{
    fputs("Try 'tethrix --help' for more information.\n", err);
    return EXIT_USAGE;
}

// An argument as a message quotes it: shortened, nothing unprintable raw.
const char* quoted(const char* argument, char* out, size_t out_size)
{
    quote_text(argument, strlen(argument), out, out_size);
    return out;
}

const char* long_option_name(int id)
{
    for (const struct option* option = LONG_OPTIONS; option->name != nullptr; ++option) {
        if (option->val == id) {
            return option->name;
        }
    }
    return "?";
}

// How many long options `word` ("--name" or "--name=VALUE") abbreviates.
int options_abbreviated(const char* word)
{
    const char* name = word + 2;
    const size_t length = strcspn(name, "=");
    int count = 0;
    for (const struct option* option = LONG_OPTIONS; option->name != nullptr; ++option) {
        if (strncmp(option->name, name, length) == 0) {
            count += 1;
        }
    }
    return count;
}

// What getopt_long refused, said in one line.
void say_bad_option(int id, const char* word, FILE* err)
{
    char text[QUOTE_TEXT_SIZE];
    if (id == ':') {
        fprintf(err, "tethrix: option '--%s' requires an argument\n", long_option_name(optopt));
    } else if (optopt >= OPTION_FULLSCREEN) {
        fprintf(err, "tethrix: option '--%s' doesn't allow an argument\n",
                long_option_name(optopt));
    } else if (optopt != 0) {
        char letter[2] = {char(optopt), '\0'};
        fprintf(err, "tethrix: invalid option -- '%s'\n", quoted(letter, text, sizeof(text)));
    } else if (strncmp(word, "--", 2) == 0 && word[2] != '=' && options_abbreviated(word) > 1) {
        fprintf(err, "tethrix: option '%s' is ambiguous\n", quoted(word, text, sizeof(text)));
    } else {
        fprintf(err, "tethrix: unrecognized option '%s'\n", quoted(word, text, sizeof(text)));
    }
}

} // namespace

const char* program_version()
{
    return TETHRIX_VERSION;
}

int read_command_line(int argc, char** argv, command_line_t* options, FILE* out, FILE* err)
{
    *options = {};
    // getopt keeps its place in globals: start over, for callers that read
    // more than one command line (the tests). Its own messages would name
    // argv[0]: the program says what is wrong itself.
    optind = 0;
    opterr = 0;
    int id = 0;
    // The leading "+" stops at the first non-option, which is then refused:
    // the options are never reordered behind the caller's back. The ":"
    // tells a missing argument from an unknown option.
    while ((id = getopt_long(argc, argv, "+:", LONG_OPTIONS, nullptr)) != -1) {
        switch (id) {
        case OPTION_FULLSCREEN:
            options->fullscreen = true;
            break;
        case OPTION_RECORD:
            options->record_path = optarg;
            break;
        case OPTION_PLAY:
            options->play_path = optarg;
            break;
        case OPTION_FORCE:
            options->force = true;
            break;
        case OPTION_HELP:
            fputs(USAGE, out);
            return 0;
        case OPTION_VERSION:
            fprintf(out, "tethrix %s\n", TETHRIX_VERSION);
            return 0;
        default:
            say_bad_option(id, argv[optind - 1], err);
            return usage_error(err);
        }
    }
    if (optind < argc) {
        char text[QUOTE_TEXT_SIZE];
        fprintf(err, "tethrix: unexpected argument '%s'\n",
                quoted(argv[optind], text, sizeof(text)));
        return usage_error(err);
    }
    if (options->record_path != nullptr && options->play_path != nullptr) {
        fprintf(err, "tethrix: --record and --play cannot be used together\n");
        return usage_error(err);
    }
    if (options->force && options->record_path == nullptr) {
        fprintf(err, "tethrix: --force only goes with --record\n");
        return usage_error(err);
    }
    return COMMAND_LINE_RUN;
}
