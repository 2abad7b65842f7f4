# Helpers of the robustness tests that run the real program, sourced by each
# script: a scratch directory with a copy of data/, the program started there
# on the display that tests/support/with-xvfb.sh gave (SDL's dummy audio
# driver unless the test says otherwise), keys and resizes through xdotool,
# screenshots through import, and waits that poll with a generous limit.
# A script starts with:  source "$(dirname "$0")/lib.sh"; rb_init TETHRIX
# Set RB_KEEP=1 to keep the scratch directory afterwards.

RB_REPO=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
RB_TIMEOUT=${RB_TIMEOUT:-60} # seconds, the limit of every wait

fail()
{
    echo "FAIL: $*" >&2
    local f
    for f in stdout stderr; do
        if [ -s "$RB_DIR/$f" ]; then
            echo "---- program $f (last lines):" >&2
            tail -n 20 "$RB_DIR/$f" | cat -v >&2
        fi
    done
    exit 1
}

note()
{
    echo "-- $*"
}

rb_cleanup()
{
    if [ -n "${GAME_PID:-}" ] && kill -0 "$GAME_PID" 2>/dev/null; then
        kill -KILL "$GAME_PID" 2>/dev/null
        wait "$GAME_PID" 2>/dev/null
    fi
    [ -n "${RB_KEEP:-}" ] || rm -rf "$RB_DIR"
}

rb_init()
{
    TETHRIX=$(realpath "${1:?the tethrix program}")
    [ -x "$TETHRIX" ] || { echo "no program at $TETHRIX" >&2; exit 1; }
    [ -n "${DISPLAY:-}" ] || { echo "no DISPLAY: run under tests/support/with-xvfb.sh" >&2; exit 1; }
    RB_DIR=$(mktemp -d "${TMPDIR:-/tmp}/tethrix-robustness.XXXXXX")
    cp -r "$RB_REPO/data" "$RB_DIR/data"
    GAME_PID=
    WINDOW=
    trap rb_cleanup EXIT
}

# wait_until DESCRIPTION COMMAND...: polls COMMAND every 0.1 s until it
# succeeds; fails the test after RB_TIMEOUT seconds.
wait_until()
{
    local what=$1
    shift
    local deadline=$((SECONDS + RB_TIMEOUT))
    while ! "$@"; do
        [ $SECONDS -lt $deadline ] || fail "timed out after ${RB_TIMEOUT}s waiting for $what"
        sleep 0.1
    done
}

game_running()
{
    kill -0 "$GAME_PID" 2>/dev/null
}

find_window()
{
    game_running || fail "tethrix ended before its window appeared"
    WINDOW=$(xdotool search --onlyvisible --name '^Tethrix$' 2>/dev/null | head -n1)
    [ -n "$WINDOW" ]
}

# start_game [VAR=VALUE...]: starts tethrix in the scratch directory and waits
# for its window ($WINDOW).
start_game()
{
    (cd "$RB_DIR" && exec env SDL_AUDIODRIVER=dummy "$@" "$TETHRIX" \
        >"$RB_DIR/stdout" 2>"$RB_DIR/stderr") &
    GAME_PID=$!
    wait_until "the Tethrix window" find_window
    xdotool windowfocus --sync "$WINDOW" 2>/dev/null || true
}

# still_running SECONDS: the program is alive now and SECONDS later.
still_running()
{
    game_running || fail "tethrix is no longer running"
    sleep "$1"
    game_running || fail "tethrix ended within $1 s"
}

# press KEY [SECONDS]: one press, held long enough to span frames.
press()
{
    xdotool windowfocus --sync "$WINDOW" 2>/dev/null || true
    xdotool keydown "$1"
    sleep "${2:-0.2}"
    xdotool keyup "$1"
}

# quit_with_escape: Escape must end the program with status 0.
quit_with_escape()
{
    press Escape
    local deadline=$((SECONDS + RB_TIMEOUT))
    while game_running; do
        [ $SECONDS -lt $deadline ] || fail "Escape did not end tethrix within ${RB_TIMEOUT}s"
        sleep 0.1
    done
    wait "$GAME_PID"
    local status=$?
    GAME_PID=
    [ $status -eq 0 ] || fail "Escape ended tethrix with status $status"
}

# no_gl_errors: no renderer error line ("<site>: GL_..." or an unknown code)
# and no shader build failure on standard output.
no_gl_errors()
{
    local bad
    bad=$(grep -aE '^[0-9]+: (GL_|<Unknown error>)|compile_status|link_status' "$RB_DIR/stdout")
    [ -z "$bad" ] || fail "OpenGL errors on stdout: $(head -n 5 <<<"$bad")"
}
