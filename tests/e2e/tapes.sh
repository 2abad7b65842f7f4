#!/usr/bin/env bash
# Input tapes and the command line, on the real program.
#   record: a run played with keys under --record makes a tape that starts
#     with its comment line and that tethrix-replay runs to the end; when a
#     second build's driver is given (the i386 one), it prints the very same
#     lines. Recording never replaces a file unless --force is given; a full
#     disk stops the recording with one line while the game goes on. A
#     recording ended by SIGTERM (closing the window) is whole and replays.
#     On each recorded tape, tethrix-replay --last prints exactly the last
#     lines of the full output (ended by Escape, by SIGTERM, and, in the kill
#     case, by the tape's own end).
#   kill: the recording game killed with SIGKILL has every frame it showed
#     on disk (lines reach the file one by one: each look at the file while it
#     records finds whole lines only); tethrix-replay plays what is there, to
#     the heart pickup that was on screen before the kill.
#   play: --play shows a tape at its recorded pace (an event nine seconds
#     into the tape comes no sooner than nine seconds after the start, and
#     the five seconds from the start of play to it take no more than five,
#     each within a tenth), the keyboard does not reach the game, and the
#     program stays until Escape after the tape has ended.
#   options: --help, --version, unknown options, missing arguments, and files
#     that cannot be created or played end before any window opens.
# Usage: tapes.sh TETHRIX FIND_CLIP CASE REPLAY [OTHER_BUILD_DIR]
source "$(dirname "$0")/lib.sh"
e2e_init "$1" "$2"
case_name=${3:?record, kill, play or options}
REPLAY=$(realpath "${4:?the tethrix-replay of this build}")
other_build=${5:-}

# A run of the driver from the scratch directory (it reads data/ there).
replay() { (cd "$E2E_DIR" && "$1" "$2"); }

# expect_usage_exit STATUS WHAT ARGS...: tethrix with ARGS ends at once with
# STATUS, no window; its output goes to $E2E_DIR/out and err.
expect_exit()
{
    local status=$1 what=$2
    shift 2
    (cd "$E2E_DIR" && timeout 20 "$TETHRIX" "$@" >"$E2E_DIR/out" 2>"$E2E_DIR/err")
    local got=$?
    [ "$got" -eq "$status" ] || { cat "$E2E_DIR/err" >&2; fail "$what: status $got, not $status"; }
}

# tape_frames N KEYS: N lines of a 60 Hz frame holding KEYS.
tape_frames()
{
    local i
    for ((i = 0; i < $1; i++)); do echo "0.016666666666666666 $2"; done
}

# On the title screen the planet's middle is drawn; in play it is not.
planet_shown() { ! near "$(window_pixel 560 300)" "0 0 0" 8; }
planet_gone() { near "$(window_pixel 560 300)" "0 0 0" 8; }
# The fourth heart of the hearts row is full (a heart was picked up), or
# empty as at the start.
fourth_heart_full() { near "$(window_pixel 156 22)" "219 43 61" 12; }
fourth_heart_empty() { near "$(window_pixel 156 22)" "12 12 19" 6; }
# The line "end of the tape - escape to leave" under the title's planet,
# where the title screen is black: its white strokes are there.
tape_end_shown()
{
    local brightest
    brightest=$(import -window "$WINDOW" -crop 640x40+320+655 png:- 2>/dev/null |
        convert - -format '%[fx:maxima]' info: 2>/dev/null)
    awk -v m="$brightest" 'BEGIN { exit !(m > 0.9) }'
}
# last_is_tail TAPE FULL_OUTPUT: tethrix-replay --last on TAPE prints the
# last lines of the full run's output.
last_is_tail()
{
    local last lines
    last=$(cd "$E2E_DIR" && "$REPLAY" --last "$1") || fail "tethrix-replay --last failed on $1"
    lines=$(printf '%s\n' "$last" | wc -l)
    [ "$last" = "$(tail -n "$lines" "$2")" ] ||
        fail "--last on $(basename "$1") said '$last', the full run ends with '$(tail -n "$lines" "$2")'"
    note "--last on $(basename "$1") prints the full run's last $lines lines"
}

# tape_holds PATTERN: a frame line on the recorded tape matches PATTERN.
tape_holds() { grep -q "$1" "$tape"; }

case $case_name in
record)
    tape=$E2E_DIR/run.tape
    GAME_ARGS=(--record "$tape")
    start_game
    # Each key is held until the tape says the game saw it.
    hold z "the jump sound" captured_clip "$E2E_DIR/data/jump.wav"
    xdotool keydown Right
    wait_until "a frame holding right on the tape" tape_holds ' right$'
    xdotool keydown x
    wait_until "a frame holding x on the tape" tape_holds ',x$'
    xdotool keyup x keyup Right
    quit_game
    [ "$GAME_STATUS" -eq 0 ] || fail "Escape ended the recording with status $GAME_STATUS"
    # (SDL's disk audio driver says on stderr that it is in use.)
    grep -q '^tethrix' "$E2E_DIR/stderr" && fail "recording said: $(grep '^tethrix' "$E2E_DIR/stderr")"

    head -n1 "$tape" | grep -q "^# tethrix tape 1, recorded by tethrix [0-9.]*;" ||
        fail "the tape's first line is '$(head -n1 "$tape")'"
    grep -q ' right$' "$tape" || fail "no frame of the tape holds right"
    grep -q ',x$\|^[0-9.e-]* x$' "$tape" || fail "no frame of the tape holds x"
    tail -n1 "$tape" | grep -q ' escape$' || fail "the tape does not end with Escape held"
    frames=$(grep -vc '^#' "$tape")
    note "recorded $frames frames"

    replay "$REPLAY" "$tape" >"$E2E_DIR/replay.out" 2>&1 || fail "tethrix-replay failed on the tape"
    [ "$(tail -n1 "$E2E_DIR/replay.out")" = quit ] || fail "the replay did not end with quit"
    [ "$(grep -c '^frame ' "$E2E_DIR/replay.out")" -eq $((frames - 1)) ] ||
        fail "the replay ran another number of frames than the tape holds"
    grep -q '^play jump$' "$E2E_DIR/replay.out" || fail "the replayed run never jumped"
    grep -q ' mode 1 ' "$E2E_DIR/replay.out" || fail "the replayed run never left the title"
    last_is_tail "$tape" "$E2E_DIR/replay.out"
    if [ -n "$other_build" ]; then
        other="$other_build"/tethrix-replay
        [ -x "$other" ] || fail "no tethrix-replay in $other_build"
        replay "$other" "$tape" >"$E2E_DIR/other.out" 2>&1 || fail "$other failed on the tape"
        cmp -s "$E2E_DIR/replay.out" "$E2E_DIR/other.out" ||
            fail "the builds differ: $(diff "$E2E_DIR/replay.out" "$E2E_DIR/other.out" | head -n 3)"
        note "the other build replays the tape to the same $(wc -l <"$E2E_DIR/other.out") lines"
    fi

    # An existing file is kept unless --force is given.
    before=$(sha256sum <"$tape")
    expect_exit 2 "recording over an existing tape" --record "$tape"
    grep -q "exists already" "$E2E_DIR/err" || fail "no word that the tape exists: $(cat "$E2E_DIR/err")"
    [ "$(sha256sum <"$tape")" = "$before" ] || fail "the existing tape was changed"
    GAME_ARGS=(--record "$tape" --force)
    start_game
    quit_game
    [ "$GAME_STATUS" -eq 0 ] || fail "the forced recording ended with $GAME_STATUS"
    [ "$(grep -vc '^#' "$tape")" -lt "$frames" ] || fail "--force did not replace the tape"

    # SIGTERM, as closing the window: status 0, the tape whole, and --last
    # agrees with the full run.
    GAME_ARGS=(--record "$tape" --force)
    start_game
    hold z "the jump sound" captured_clip "$E2E_DIR/data/jump.wav"
    kill -TERM "$GAME_PID"
    wait_exit
    [ "$GAME_STATUS" -eq 0 ] || fail "SIGTERM ended the recording with status $GAME_STATUS"
    [ "$(tail -c 1 "$tape" | od -An -c | tr -d ' ')" = '\n' ] || fail "the tape ends inside a line"
    frames=$(grep -vc '^#' "$tape")
    replay "$REPLAY" "$tape" >"$E2E_DIR/replay.out" 2>&1 || fail "tethrix-replay failed on the tape"
    [ "$(grep -c '^frame ' "$E2E_DIR/replay.out")" -eq "$frames" ] ||
        fail "the replay of the tape ended by SIGTERM ran another number of frames than its $frames"
    last_is_tail "$tape" "$E2E_DIR/replay.out"

    # A full disk: one line, the recording stops, the game plays on.
    [ -c /dev/full ] || fail "/dev/full is not the full device on this machine (it was replaced)"
    GAME_ARGS=(--record /dev/full --force)
    start_game
    hold z "the jump sound after the failed recording" captured_clip "$E2E_DIR/data/jump.wav"
    game_running || fail "the game ended after the failed write"
    quit_game
    [ "$GAME_STATUS" -eq 0 ] || fail "the game with a failed recording ended with $GAME_STATUS"
    [ "$(grep -c '^tethrix' "$E2E_DIR/stderr")" -eq 1 ] ||
        fail "not one line on stderr: $(cat "$E2E_DIR/stderr")"
    grep -q "cannot write the tape '/dev/full'.*recording stopped" "$E2E_DIR/stderr" ||
        fail "the failed write said: $(cat "$E2E_DIR/stderr")"
    ;;

kill)
    tape=$E2E_DIR/killed.tape
    GAME_ARGS=(--record "$tape")
    start_game
    hold z "the jump sound" captured_clip "$E2E_DIR/data/jump.wav"
    # A tape written line by line ends with a whole line whenever one looks.
    looks=0
    whole_lines_and_heart()
    {
        if [ -s "$tape" ]; then
            [ "$(tail -c 1 "$tape" | od -An -c | tr -d ' ')" = '\n' ] ||
                fail "the tape on disk ends inside a line while the game records: $(tail -c 40 "$tape" | cat -v)"
            looks=$((looks + 1))
        fi
        fourth_heart_full
    }
    hold Right "the fourth heart to fill" whole_lines_and_heart
    kill -KILL "$GAME_PID"
    wait "$GAME_PID" 2>/dev/null
    GAME_PID=
    note "killed after $looks looks at the tape, each ending with a whole line"
    # At most the frame being written is lost: a last line cut short is
    # dropped, the rest must play.
    cp "$tape" "$E2E_DIR/played.tape"
    if [ -s "$tape" ] && [ "$(tail -c 1 "$tape" | od -An -c | tr -d ' ')" != '\n' ]; then
        sed -i '$d' "$E2E_DIR/played.tape"
        note "the last line was cut short and is left out"
    fi
    head -n1 "$E2E_DIR/played.tape" | grep -q "^# tethrix tape 1, recorded by tethrix" ||
        fail "the killed tape starts with '$(head -n1 "$E2E_DIR/played.tape")'"
    frames=$(grep -vc '^#' "$E2E_DIR/played.tape")
    replay "$REPLAY" "$E2E_DIR/played.tape" >"$E2E_DIR/replay.out" 2>&1 ||
        fail "tethrix-replay failed on the killed tape: $(tail -n 3 "$E2E_DIR/replay.out")"
    [ "$(grep -c '^frame ' "$E2E_DIR/replay.out")" -eq "$frames" ] ||
        fail "the replay ran another number of frames than the $frames on disk"
    grep -q '^play pickup_heart$' "$E2E_DIR/replay.out" ||
        fail "the $frames frames on disk do not reach the heart pickup that was on screen"
    note "the $frames frames on disk replay to the heart pickup"
    last_is_tail "$E2E_DIR/played.tape" "$E2E_DIR/replay.out"
    ;;

play)
    # The pace: four seconds on the title, z held for a quarter second (play
    # starts and the box jumps), a run right that picks up the floor heart
    # (the fourth of the row fills), a rest, and F4, which resets the world
    # and so empties the fourth heart again. On screen, play starts with the
    # tape's frame 241 and the heart empties with its frame 542 (after the
    # reset that F4 asks for in frame 541), 541/60 s after the first frame
    # and 301/60 s after the start of play. A frame is shown when the tape
    # says, or later when the machine was slow (frames that came late catch
    # up): so the heart empties at least 541/60 s after the program started,
    # and, once the machine keeps up, play to the reset takes 301/60 s (a
    # busy machine makes that longer, never shorter).
    tape=$E2E_DIR/pace.tape
    {
        echo "# tethrix tape 1, written by hand"
        tape_frames 240 -
        tape_frames 15 z
        tape_frames 150 right
        tape_frames 135 -
        tape_frames 10 f4
        tape_frames 60 -
    } >"$tape"
    to_reset=$(awk 'BEGIN { printf "%.3f", 541 / 60 }') # s, from the first frame
    play_to_reset=$(awk 'BEGIN { printf "%.3f", 301 / 60 }') # s
    GAME_ARGS=(--play "$tape")
    launched=$(now_seconds)
    start_game
    # In a small window a frame costs little, so that a build that does not
    # pace the tape would run it several times too fast, and this one keeps
    # the pace on a busy machine.
    small_w=320 small_h=180
    xdotool windowsize "$WINDOW" "$small_w" "$small_h"
    read -r planet_x planet_y <<<"$(to_pixel -0.125 0.09375 "$small_w" "$small_h")"
    read -r first_x first_y <<<"$(to_pixel -0.965 0.5275 "$small_w" "$small_h")"
    read -r heart_x heart_y <<<"$(to_pixel -0.755 0.5275 "$small_w" "$small_h")"
    # Drawn at the small size: the first heart of the row is where it goes.
    small_frame() { [ "$(window_size)" = "$small_w $small_h" ] && near "$(window_pixel "$first_x" "$first_y")" "219 43 61" 16; }
    small_play() { near "$(window_pixel "$planet_x" "$planet_y")" "0 0 0" 8; }
    small_heart_full() { near "$(window_pixel "$heart_x" "$heart_y")" "219 43 61" 16; }
    small_heart_empty() { near "$(window_pixel "$heart_x" "$heart_y")" "12 12 19" 8; }
    wait_until "a frame in the ${small_w}x$small_h window" small_frame
    timed_wait_until "play to start" small_play
    play_by=$STATE_BY
    wait_until "the heart pickup" small_heart_full
    timed_wait_until "the reset to empty the fourth heart" small_heart_empty
    [ -n "$STATE_AFTER" ] || fail "the reset was not seen coming"
    read -r reset_by shortest <<<"$(awk -v l="$launched" -v p="$play_by" -v a="$STATE_AFTER" \
        -v b="$STATE_BY" 'BEGIN { printf "%.3f %.3f", b - l, a - p }')"
    note "the reset came within $reset_by s of the start ($to_reset s on the tape), at least $shortest s after play began ($play_to_reset s on the tape)"
    ran_fast "$reset_by" "$to_reset" &&
        fail "the tape ran faster than recorded: its first $to_reset s in at most $reset_by s"
    ran_slow "$shortest" "$play_to_reset" &&
        fail "the tape ran three times slower than recorded: $play_to_reset s in at least $shortest s"
    ran_late "$shortest" "$play_to_reset" && note "(more than a tenth late: the machine is busy)"
    quit_game
    [ "$GAME_STATUS" -eq 0 ] || fail "Escape during the tape ended with status $GAME_STATUS"

    # A tape that stays on the title: z and Right from the keyboard, held
    # from its first frame to its end, do not start play; the program stays,
    # showing the last frame, until Escape.
    tape=$E2E_DIR/title.tape
    {
        echo "# tethrix tape 1, written by hand"
        tape_frames 180 -
    } >"$tape"
    GAME_ARGS=(--play "$tape")
    start_game
    xdotool windowfocus --sync "$WINDOW" 2>/dev/null || true
    xdotool keydown z keydown Right
    wait_until "the end of the tape" tape_end_shown
    xdotool keyup Right keyup z
    captured_clip "$E2E_DIR/data/jump.wav" && fail "z from the keyboard reached the game"
    planet_shown || fail "the title is not on screen after its tape ended"
    sleep 1
    game_running || fail "the program ended with the tape"
    quit_game
    [ "$GAME_STATUS" -eq 0 ] || fail "Escape ended the play with status $GAME_STATUS"
    ;;

options)
    expect_exit 0 "--help" --help
    grep -q '^Usage: tethrix' "$E2E_DIR/out" || fail "--help printed no usage on stdout"
    [ -s "$E2E_DIR/err" ] && fail "--help printed on stderr"
    expect_exit 0 "--version" --version
    grep -qx 'tethrix [0-9]*\.[0-9]*\.[0-9]*' "$E2E_DIR/out" || fail "--version said '$(cat "$E2E_DIR/out")'"
    for args in "--bogus" "--record" "--play" "extra" "--record a --play b" "--force" "-x"; do
        # shellcheck disable=SC2086
        expect_exit 2 "tethrix $args" $args
        grep -qx "Try 'tethrix --help' for more information." "$E2E_DIR/err" ||
            fail "tethrix $args did not say where the help is"
        [ -s "$E2E_DIR/out" ] && fail "tethrix $args printed on stdout"
    done
    expect_exit 2 "a tape in a missing folder" --record "$E2E_DIR/no/such/dir/run.tape"
    grep -q "cannot create the tape" "$E2E_DIR/err" || fail "no word of the tape: $(cat "$E2E_DIR/err")"
    expect_exit 2 "a missing tape" --play "$E2E_DIR/missing.tape"
    # The installed command starts the program in the data directory and says
    # where it was started: relative tape paths are taken from there.
    (cd "$E2E_DIR" && TETHRIX_START_DIRECTORY=/nowhere/near timeout 20 "$TETHRIX" --play rel.tape \
        >"$E2E_DIR/out" 2>"$E2E_DIR/err")
    grep -q "'/nowhere/near/rel.tape'" "$E2E_DIR/err" || fail "the start directory was not used: $(cat "$E2E_DIR/err")"
    printf '# tethrix tape 1\n0.016666666666666666 z\n0.01 jump\n' >"$E2E_DIR/bad.tape"
    expect_exit 2 "a malformed tape" --play "$E2E_DIR/bad.tape"
    grep -q "line 3" "$E2E_DIR/err" || fail "the malformed tape's line is not named: $(cat "$E2E_DIR/err")"
    ;;
*)
    fail "no case $case_name"
    ;;
esac
note "$case_name: passed"
