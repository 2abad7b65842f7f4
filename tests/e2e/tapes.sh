#!/usr/bin/env bash
# Input tapes and the command line, on the real program.
#   record: a run played with keys under --record makes a tape that starts
#     with its comment line and that tethrix-replay runs to the end; when a
#     second build's driver is given (the i386 one), it prints the very same
#     lines. Recording never replaces a file unless --force is given; a full
#     disk stops the recording with one line while the game goes on.
#   play: --play shows a tape at its recorded pace (its jump is heard two
#     seconds in, not at once), the keyboard does not reach the game, and the
#     program stays until Escape after the tape has ended.
#   options: --help, --version, unknown options, missing arguments, and files
#     that cannot be created or played end before any window opens.
# Usage: tapes.sh TETHRIX FIND_CLIP CASE REPLAY [OTHER_BUILD_DIR]
source "$(dirname "$0")/lib.sh"
e2e_init "$1" "$2"
case_name=${3:?record, play or options}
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

case $case_name in
record)
    tape=$E2E_DIR/run.tape
    GAME_ARGS=(--record "$tape")
    start_game
    press z 0.5
    xdotool windowfocus --sync "$WINDOW" 2>/dev/null || true
    xdotool keydown Right
    sleep 1
    xdotool keydown x
    sleep 0.3
    xdotool keyup x keyup Right
    sleep 0.5
    press Escape
    wait_exit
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
    press Escape
    wait_exit
    [ "$GAME_STATUS" -eq 0 ] || fail "the forced recording ended with $GAME_STATUS"
    [ "$(grep -vc '^#' "$tape")" -lt "$frames" ] || fail "--force did not replace the tape"

    # A full disk: one line, the recording stops, the game plays on.
    GAME_ARGS=(--record /dev/full --force)
    start_game
    press z 0.5
    wait_until "the jump sound after the failed recording" captured_clip "$E2E_DIR/data/jump.wav"
    game_running || fail "the game ended after the failed write"
    press Escape
    wait_exit
    [ "$GAME_STATUS" -eq 0 ] || fail "the game with a failed recording ended with $GAME_STATUS"
    [ "$(grep -c '^tethrix' "$E2E_DIR/stderr")" -eq 1 ] ||
        fail "not one line on stderr: $(cat "$E2E_DIR/stderr")"
    grep -q "cannot write the tape '/dev/full'.*recording stopped" "$E2E_DIR/stderr" ||
        fail "the failed write said: $(cat "$E2E_DIR/stderr")"
    ;;

play)
    # Two seconds on the title, z held for a quarter second (play starts and
    # the box jumps), then one second more.
    tape=$E2E_DIR/jump.tape
    {
        echo "# tethrix tape 1, written by hand"
        for _ in $(seq 120); do echo "0.016666666666666666 -"; done
        for _ in $(seq 15); do echo "0.016666666666666666 z"; done
        for _ in $(seq 60); do echo "0.016666666666666666 -"; done
    } >"$tape"
    GAME_ARGS=(--play "$tape")
    start_game
    wait_until "the jump on the tape" captured_clip "$E2E_DIR/data/jump.wav"
    seconds=$(awk -v f="$CLIP_FRAME" 'BEGIN { printf "%.2f", f / 48000 }')
    note "the tape's jump is heard ${seconds}s into the audio stream"
    awk -v s="$seconds" 'BEGIN { exit !(s >= 1.0) }' || fail "the tape ran faster than recorded"
    sleep 1.5 # past the tape's end
    game_running || fail "the program ended with the tape"
    press Escape
    wait_exit
    [ "$GAME_STATUS" -eq 0 ] || fail "Escape after the tape ended with status $GAME_STATUS"

    # A tape that stays on the title: z from the keyboard does not start play.
    tape=$E2E_DIR/title.tape
    {
        echo "# tethrix tape 1, written by hand"
        for _ in $(seq 180); do echo "0.016666666666666666 -"; done
    } >"$tape"
    GAME_ARGS=(--play "$tape")
    start_game
    sleep 0.5
    press z 0.5
    press Right 0.3
    press z 0.5
    sleep 3
    captured_clip "$E2E_DIR/data/jump.wav" && fail "z from the keyboard reached the game"
    title_drawn() { ! near "$(pixel "$(screenshot title)" 560 300)" "0 0 0" 8; }
    title_drawn || fail "the title is not on screen after its tape ended"
    press Escape
    wait_exit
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
        grep -q '^Usage: tethrix' "$E2E_DIR/err" || fail "tethrix $args printed no usage on stderr"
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
