#!/usr/bin/env bash
# The command line and the tapes at their limits, on the real program.
#   usage: every usage error is two lines in the GNU form, naming the program
#     "tethrix" and the bad option, then where the help is; status 2.
#   directory: --record DIRECTORY says it is a directory, with --force too.
#   failed_start: a recording whose window cannot open leaves no tape behind,
#     so the same command can be tried again.
#   lock: a second recorder of a tape being recorded is refused with one line
#     (also with --force), and the first one's tape is left whole.
#   empty_tapes: an empty file or a tape of its first line alone is refused
#     as holding no frames, before any window opens; a hostile tape's bytes,
#     and a hostile tape name, never reach the terminal raw.
#   long_frame_escape, long_frame_sigterm: a tape frame of a day does not keep
#     Escape or SIGTERM waiting.
#   long_steps_sigterm: nor does the game busy with the millions of fixed
#     steps of such a frame in play: SIGTERM ends it within a few seconds
#     (the steps alone take many), status 0.
#   pipe: a tape from a named pipe plays as it comes; a bad line stops it
#     there: its line on standard error and on screen, and status 2 when
#     Escape ends the program; a whole one ends with status 0.
#   no_data: started where there is no data/, nor beside the program, the
#     first line says where it looked and how to start the game; the
#     loaders' own lines follow.
#   data_beside: started from another folder, the program finds the data/
#     beside itself; a data/ in the current directory still comes first.
# Usage: tape-limits.sh TETHRIX FIND_CLIP CASE
source "$(dirname "$0")/lib.sh"
e2e_init "$1" "$2"
case_name=${3:?case}

# run_exit STATUS WHAT ARGS...: tethrix with ARGS in the scratch directory
# ends by itself with STATUS; its output goes to $E2E_DIR/out and err.
run_exit()
{
    local status=$1 what=$2
    shift 2
    (cd "$E2E_DIR" && timeout "$E2E_TIMEOUT" "$TETHRIX" "$@" >"$E2E_DIR/out" 2>"$E2E_DIR/err")
    local got=$?
    [ "$got" -eq "$status" ] || fail "$what: status $got, not $status: $(cat -v "$E2E_DIR/err")"
}

# The window cannot open: no display at all.
run_without_display()
{
    mkdir -p "$E2E_DIR/runtime" && chmod 700 "$E2E_DIR/runtime"
    (cd "$E2E_DIR" && exec env -u DISPLAY -u WAYLAND_DISPLAY XDG_RUNTIME_DIR="$E2E_DIR/runtime" \
        SDL_AUDIODRIVER=dummy timeout "$E2E_TIMEOUT" "$TETHRIX" "$@" \
        >"$E2E_DIR/out" 2>"$E2E_DIR/err")
}

# The tape's first line: a recording has started writing.
tape_started() { [ -s "$1" ]; }

# tape_frames N KEYS: N lines of a 60 Hz frame holding KEYS.
tape_frames()
{
    local i
    for ((i = 0; i < $1; i++)); do echo "0.016666666666666666 $2"; done
}

# The line under the title's planet, where the title screen is black: its
# white strokes are there ("end of the tape", or the bad line's number).
tape_end_shown()
{
    local brightest
    brightest=$(import -window "$WINDOW" -crop 640x40+320+655 png:- 2>/dev/null |
        convert - -format '%[fx:maxima]' info: 2>/dev/null)
    awk -v m="$brightest" 'BEGIN { exit !(m > 0.9) }'
}

case $case_name in
usage)
    try="Try 'tethrix --help' for more information."
    # Each: the arguments, then what the first line must hold.
    while IFS='|' read -r args first; do
        # shellcheck disable=SC2086
        run_exit 2 "tethrix $args" $args
        [ -s "$E2E_DIR/out" ] && fail "tethrix $args printed on stdout"
        [ "$(wc -l <"$E2E_DIR/err")" -eq 2 ] || fail "tethrix $args: not two lines: $(cat "$E2E_DIR/err")"
        line1=$(head -n1 "$E2E_DIR/err")
        [ "$line1" = "$first" ] || fail "tethrix $args said '$line1', not '$first'"
        [ "$(tail -n1 "$E2E_DIR/err")" = "$try" ] || fail "tethrix $args: no '$try'"
    done <<'CASES'
--bogus|tethrix: unrecognized option '--bogus'
-x|tethrix: invalid option -- 'x'
--record|tethrix: option '--record' requires an argument
--play|tethrix: option '--play' requires an argument
--help=yes|tethrix: option '--help' doesn't allow an argument
--fullscreen=yes|tethrix: option '--fullscreen' doesn't allow an argument
--f|tethrix: option '--f' is ambiguous
extra|tethrix: unexpected argument 'extra'
--record a --play b|tethrix: --record and --play cannot be used together
--force|tethrix: --force only goes with --record
CASES
    # The program's name is "tethrix" however it was started.
    (cd "$E2E_DIR" && exec -a /usr/lib/games/tethrix/tethrix "$TETHRIX" --bogus 2>"$E2E_DIR/err")
    [ "$(head -n1 "$E2E_DIR/err")" = "tethrix: unrecognized option '--bogus'" ] ||
        fail "argv[0] named the program: $(cat "$E2E_DIR/err")"
    # An argument's unprintable bytes are shown escaped.
    run_exit 2 "an escape sequence as an option" $'--\e]0;owned\a'
    grep -q $'\e' "$E2E_DIR/err" && fail "an escape byte reached stderr raw"
    grep -qF "'--\\x1b]0;owned\\x07'" "$E2E_DIR/err" || fail "not shown escaped: $(cat -v "$E2E_DIR/err")"
    ;;

directory)
    mkdir "$E2E_DIR/tapes"
    for force in "" --force; do
        # shellcheck disable=SC2086
        run_exit 2 "--record DIRECTORY $force" --record "$E2E_DIR/tapes" $force
        [ "$(cat "$E2E_DIR/err")" = "tethrix: '$E2E_DIR/tapes' is a directory; --record takes a file name" ] ||
            fail "--record DIRECTORY $force said: $(cat "$E2E_DIR/err")"
    done
    [ -d "$E2E_DIR/tapes" ] || fail "the directory is gone"
    ;;

failed_start)
    for attempt in 1 2; do
        run_without_display --record run.tape
        status=$?
        [ "$status" -eq 1 ] || fail "attempt $attempt: status $status, not 1: $(cat "$E2E_DIR/err")"
        grep -q "exists already" "$E2E_DIR/err" && fail "attempt $attempt: the last attempt's tape was in the way"
        [ -e "$E2E_DIR/run.tape" ] && fail "attempt $attempt left a tape without frames behind"
    done
    # A tape it replaced with --force goes as well: it held nothing of a run.
    echo "# an old tape" >"$E2E_DIR/old.tape"
    run_without_display --record old.tape --force
    [ -e "$E2E_DIR/old.tape" ] && fail "the replaced tape without frames is still there"
    # What is not a regular file stays, whatever the recording did: a device
    # such as /dev/full, here a named pipe (which a reader must hold open).
    mkfifo "$E2E_DIR/pipe.tape"
    cat "$E2E_DIR/pipe.tape" >/dev/null &
    reader=$!
    run_without_display --record pipe.tape --force
    wait "$reader"
    [ -p "$E2E_DIR/pipe.tape" ] || fail "a recording without frames removed a named pipe"
    ;;

lock)
    tape=$E2E_DIR/run.tape
    GAME_ARGS=(--record "$tape")
    start_game
    wait_until "the first recorder's frames" grep -q ' -$' "$tape"
    for force in "" --force; do
        # shellcheck disable=SC2086
        run_exit 2 "a second recorder $force" --record "$tape" $force
        [ "$(wc -l <"$E2E_DIR/err")" -eq 1 ] || fail "not one line: $(cat "$E2E_DIR/err")"
    done
    grep -q "is being recorded by another tethrix" "$E2E_DIR/err" ||
        fail "the second recorder with --force said: $(cat "$E2E_DIR/err")"
    press Escape
    wait_exit
    [ "$GAME_STATUS" -eq 0 ] || fail "the first recording ended with status $GAME_STATUS"
    head -n1 "$tape" | grep -q '^# tethrix tape 1' || fail "the first recorder's tape lost its first line"
    grep -q ' escape$' "$tape" || fail "the first recorder's tape is not whole"
    [ "$(grep -c '^# ' "$tape")" -eq 1 ] || fail "two recorders wrote into the tape"
    ;;

empty_tapes)
    : >"$E2E_DIR/empty.tape"
    printf '# tethrix tape 1, recorded by tethrix 1.0.0; replay it with: tethrix-replay FILE\n' >"$E2E_DIR/header.tape"
    for name in empty header; do
        run_exit 2 "the $name tape" --play "$name.tape"
        [ "$(cat "$E2E_DIR/err")" = "tethrix: $name.tape: holds no frames" ] ||
            fail "the $name tape: $(cat "$E2E_DIR/err")"
    done
    printf '0.016666666666666666 -\n\e]0;owned\a\e[2J -\n' >"$E2E_DIR/hostile.tape"
    run_exit 2 "a hostile tape" --play hostile.tape
    grep -q $'\e' "$E2E_DIR/err" && fail "the tape's escape bytes reached stderr raw"
    grep -q "line 2: " "$E2E_DIR/err" || fail "the hostile line is not named: $(cat -v "$E2E_DIR/err")"
    # A hostile name is shown escaped too, missing or refused.
    hostile=$'\e]0;owned\a.tape'
    run_exit 2 "a missing tape with a hostile name" --play "$hostile"
    [ "$(cat "$E2E_DIR/err")" = "tethrix: cannot open '\x1b]0;owned\x07.tape': No such file or directory" ] ||
        fail "the missing hostile name: $(cat -v "$E2E_DIR/err")"
    cp "$E2E_DIR/empty.tape" "$E2E_DIR/$hostile"
    run_exit 2 "an existing tape with a hostile name" --record "$hostile"
    [ "$(cat "$E2E_DIR/err")" = "tethrix: '\x1b]0;owned\x07.tape' exists already; --force replaces it" ] ||
        fail "the existing hostile name: $(cat -v "$E2E_DIR/err")"
    head -c 100000 /dev/zero >"$E2E_DIR/zero.tape"
    run_exit 2 "a tape without line ends" --play zero.tape
    grep -q "line 1: longer than 4096 bytes" "$E2E_DIR/err" || fail "zero.tape: $(cat -v "$E2E_DIR/err")"
    ;;

long_frame_escape | long_frame_sigterm)
    printf '0.016666666666666666 -\n0.016666666666666666 -\n86400 -\n0.016666666666666666 -\n' \
        >"$E2E_DIR/long.tape"
    GAME_ARGS=(--play long.tape)
    start_game
    # The title is on screen: the tape's first frames have been shown, and
    # the long one is being waited for. (The extra second only makes sure of
    # it; on a slower machine the wait has not even begun, which the test
    # does not mind.)
    title_drawn() { ! near "$(pixel "$(screenshot title)" 560 300)" "0 0 0" 8; }
    wait_until "the title" title_drawn
    sleep 1
    game_running || fail "the play ended by itself"
    started=$SECONDS
    if [ "$case_name" = long_frame_escape ]; then
        press Escape
    else
        kill -TERM "$GAME_PID"
    fi
    wait_exit
    [ "$GAME_STATUS" -eq 0 ] || fail "the play ended with status $GAME_STATUS"
    [ $((SECONDS - started)) -le 20 ] || fail "the play took $((SECONDS - started)) s to end"
    ;;

long_steps_sigterm)
    # Play starts (z, in the frame that shows play first), then a frame of a
    # day: 5.3 million fixed steps in one call.
    {
        tape_frames 60 -
        tape_frames 1 z
        echo "86400 -"
        tape_frames 10 -
    } >"$E2E_DIR/steps.tape"
    GAME_ARGS=(--play steps.tape)
    start_game
    # The play screen is shown (the planet is gone): the frame after it is
    # the long one, which runs for many seconds right after this swap.
    in_play() { near "$(window_pixel 560 300)" "0 0 0" 8; }
    wait_until "play to start" in_play
    started=$EPOCHREALTIME
    kill -TERM "$GAME_PID"
    wait_exit
    took=$(awk -v a="$started" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.2f", b - a }')
    note "SIGTERM ended the busy game in $took s"
    [ "$GAME_STATUS" -eq 0 ] || fail "SIGTERM ended the busy game with status $GAME_STATUS"
    # A second to end, and as much again for a busy machine.
    awk -v t="$took" 'BEGIN { exit !(t <= 2.5) }' || fail "SIGTERM took $took s to end the busy game"
    ;;

pipe)
    mkfifo "$E2E_DIR/pipe.tape"
    # play_pipe NAME LINES...: plays the lines written into the pipe by a
    # writer in the background, keeps the pixels of the line under the
    # picture once it is shown (in NAME.rgb), and ends it with Escape.
    play_pipe()
    {
        local name=$1
        shift
        printf '%s\n' "$@" >"$E2E_DIR/pipe.tape" &
        local writer=$!
        GAME_ARGS=(--play pipe.tape)
        start_game
        wait_until "the end of the tape" tape_end_shown
        import -window "$WINDOW" -crop 640x40+320+655 rgb:"$E2E_DIR/$name.rgb" 2>/dev/null
        game_running || fail "the program ended with the tape"
        quit_game
        wait "$writer"
    }
    mapfile -t good < <(tape_frames 61 -)
    play_pipe whole "${good[@]}"
    [ "$GAME_STATUS" -eq 0 ] || fail "a whole tape from a pipe ended with status $GAME_STATUS"
    grep -q '^tethrix' "$E2E_DIR/stderr" && fail "a whole tape from a pipe said: $(cat -v "$E2E_DIR/stderr")"
    play_pipe broken "${good[@]}" "0.01 jump" "${good[@]}"
    [ "$GAME_STATUS" -eq 2 ] || fail "a broken tape from a pipe ended with status $GAME_STATUS"
    [ "$(grep '^tethrix' "$E2E_DIR/stderr")" = "tethrix: pipe.tape: line 62: unknown button in 'jump'" ] ||
        fail "the bad line was said as: $(cat -v "$E2E_DIR/stderr")"
    # On screen the broken tape's line is not "end of the tape".
    cmp -s "$E2E_DIR/whole.rgb" "$E2E_DIR/broken.rgb" &&
        fail "the broken tape shows the same line as a whole one"
    ;;

no_data)
    mkdir "$E2E_DIR/elsewhere"
    (
        cd "$E2E_DIR/elsewhere" &&
            exec env SDL_AUDIODRIVER=dummy "$TETHRIX" >"$E2E_DIR/stdout" 2>"$E2E_DIR/stderr"
    ) &
    GAME_PID=$!
    wait_until "the Tethrix window" find_window
    loader_lines_seen() { tail -n +2 "$E2E_DIR/stderr" | grep -q "data/"; }
    wait_until "the loaders' lines" loader_lines_seen
    kill -TERM "$GAME_PID"
    wait_exit
    first=$(head -n1 "$E2E_DIR/stderr")
    expected="tethrix: no data/ folder in $E2E_DIR/elsewhere, nor beside the program in $(dirname "$TETHRIX"): start the game with the installed command 'tethrix', or from the top of its source tree (tools/run.sh)"
    [ "$first" = "$expected" ] || fail "the first line is '$first'"
    [ "$(grep -c "no data/ folder" "$E2E_DIR/stderr")" -eq 1 ] || fail "said more than once"
    ;;
data_beside)
    # The program copied beside the data/; started from a folder without one,
    # then from one whose data/ lacks the heart picture.
    mkdir "$E2E_DIR/game" "$E2E_DIR/elsewhere" "$E2E_DIR/partial"
    cp "$TETHRIX" "$E2E_DIR/game/tethrix"
    mv "$E2E_DIR/data" "$E2E_DIR/game/data"
    cp -r "$E2E_DIR/game/data" "$E2E_DIR/partial/data"
    rm "$E2E_DIR/partial/data/heart.png"
    TETHRIX=$E2E_DIR/game/tethrix
    for folder in elsewhere partial; do
        (
            cd "$E2E_DIR/$folder" &&
                exec env SDL_AUDIODRIVER=dummy "$TETHRIX" >"$E2E_DIR/stdout" 2>"$E2E_DIR/stderr"
        ) &
        GAME_PID=$!
        wait_until "the Tethrix window" find_window
        # The title's planet is drawn once every picture has been loaded.
        title_drawn() { ! near "$(pixel "$(screenshot title)" 560 300)" "0 0 0" 8; }
        wait_until "the title screen" title_drawn
        kill -TERM "$GAME_PID"
        wait_exit
        case $folder in
        elsewhere)
            [ -s "$E2E_DIR/stderr" ] && fail "from elsewhere: $(cat -v "$E2E_DIR/stderr")"
            ;;
        partial)
            # Only the current directory's data/ was read: its missing picture.
            [ "$(head -n1 "$E2E_DIR/stderr")" = "Failed to load image: 'data/heart.png'" ] ||
                fail "the current directory's data/ did not come first: $(cat -v "$E2E_DIR/stderr")"
            [ "$(grep -c '^Failed' "$E2E_DIR/stderr")" -eq 1 ] || fail "more failed: $(cat "$E2E_DIR/stderr")"
            ;;
        esac
    done
    ;;
*)
    fail "no case $case_name"
    ;;
esac
note "$case_name: passed"
