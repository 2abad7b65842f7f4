// Process entry of tethrix: the command line (command_line.h), the tape to
// record or play (tape_deck.h), start-up, then the frame loop until the game asks
// to stop (status 0) or the window is closed (status 0, at once). A command
// line that cannot be used, a tape that cannot be created or played end with
// status 2 before any window opens (a tape from a pipe, checked as it plays,
// with status 2 at the end once a bad line stopped it); SIGTERM and SIGINT end
// it within a second with status 0, a tape being recorded whole to its last
// line (stop_signals.h); a start-up failure of SDL, the window, the context
// or a block ends with status 1 (on Windows its message also shows in a
// dialog, player_messages.h, as does the line of the game's own fatal
// exits). A sound still playing at the end is faded out first (in under
// 50 ms). Without options it reads no file but data/ (data_folder.h) and no
// configuration; the tape options read TETHRIX_START_DIRECTORY.
// The shell's state lives for the whole run, past main's return too: the
// render block, the game memory and through it the loaded pictures and sounds
// stay reachable to the end of the process, which releases them (the audio
// thread may still be reading the sounds then).
//
// Its duties, against the checklist of src/shells/README.md ("A new shell"):
//   does    all of it: the type-size lines, both blocks, renderer_init on
//           every size change, the sound device, the services table, the
//           early clock, keys and controllers into the merge (SDL lets the
//           keys go when the window loses the keyboard), F11, the game's
//           false result, data/ from the working directory (or beside the
//           program, data_folder.h); and the tapes (tape_deck.h)
//   lacks   touch controls (the browser's alone)
#include "files/utf8_names.h"
#include "shells/desktop/command_line.h"
#include "shells/desktop/data_folder.h"
#include "shells/desktop/player_messages.h"
#include "shells/desktop/shell_loop.h"
#include "shells/desktop/shell_startup.h"
#include "shells/desktop/stop_signals.h"
#include "shells/desktop/tape_deck.h"
#include "shells/shared/start_directory.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// The status a run ends with: 2 when the tape played turned out to hold a
// bad line (a pipe, checked as it played), as when it is refused at start.
static int play_status(const tape_player_t* player)
{
    return player->refused ? EXIT_USAGE : 0;
}

int main(int argc, char** argv)
{
    static shell_t shell; // zero-filled, like every static
    static tape_recorder_t recorder;
    static tape_player_t player;
    // File names on the command line as UTF-8, whatever the system's code page.
    utf8_command_line(&argc, &argv);
    command_line_t options = {};
    // What the checks print before the window opens also shows in a dialog
    // on Windows when it ends the program.
    collect_messages();
    const int status = read_command_line(argc, argv, &options, stdout, stderr);
    if (status != COMMAND_LINE_RUN) {
        release_messages(status != 0);
        return status;
    }

    // Checked or created before any window opens; kept for the whole run.
    static tape_reader_t tape_reader;
    if (options.play_path != nullptr) {
        static const char* play_path = nullptr; // kept, like the reader
        play_path = path_from_start_directory(options.play_path);
        if (!tape_open(&tape_reader, play_path)) {
            release_messages(true);
            return EXIT_USAGE;
        }
        player.reader = &tape_reader;
        shell.player = &player;
    }
    if (options.record_path != nullptr) {
        if (!tape_create(&recorder, path_from_start_directory(options.record_path), options.force,
                         program_version())) {
            release_messages(true);
            return EXIT_USAGE;
        }
        shell.recorder = &recorder;
    }
    release_messages(false);
    // The game's own fatal exits print on standard output; on Windows their
    // line also shows in a dialog. The shell's own ends below are marked.
    keep_last_output_line();

    find_data_folder();
    const shell_seams_t seams = shell_real_seams();
    if (!shell_startup(&shell, &seams)) {
        tape_finish(&recorder);
        mark_own_exit();
        return 1;
    }
    // Only once the start-up has succeeded: a start that fails (no display)
    // then ends without ever starting a thread, which is all that an
    // emulated program (qemu-user) can be asked to do here.
    stop_signals_start();
    if (options.fullscreen) {
        shell.is_fullscreen =
            seams.set_fullscreen(shell.window, SDL_WINDOW_FULLSCREEN_DESKTOP) == 0;
    }
    for (;;) {
        switch (shell_run_pass(&shell, &seams)) {
        case SHELL_QUIT:
            // Closing the window: nothing else is released or drawn.
            tape_finish(&recorder);
            shell_fade_out_audio();
            mark_own_exit();
            exit(play_status(&player));
        case SHELL_STOP:
            tape_finish(&recorder);
            shell_fade_out_audio();
            mark_own_exit();
            return play_status(&player);
        case SHELL_CONTINUE:
            break;
        }
    }
}
