# shellcheck shell=bash
# The variables it sets are read by the scripts that source it.
# shellcheck disable=SC2034
# Shared helpers of the end-to-end tests, sourced by each test script. A test
# runs the real tethrix on the display that tests/support/with-xvfb.sh gave
# it, in a scratch directory holding a copy of data/, with the audio device
# stream captured by SDL's disk driver; it drives the game with xdotool and
# reads it back from screenshots, its output, its exit status and the audio.
# Every wait polls with a generous limit: CI machines may be slow and busy.
# Tests wait for states, not times: a key is pressed only once the game has
# drawn its first frame, and where the key's effect is the point it is held
# until that effect is seen (hold). On a busy machine a frame may take longer
# than any fixed press, and a key that goes down and up within one of the
# game's event drains is no press at all.
#
# A test script starts with:  source "$(dirname "$0")/lib.sh"; e2e_init "$@"
# where its arguments are the tethrix program and the e2e_find_clip tool (which
# only tests that listen to the audio need).
# Set E2E_KEEP=1 to keep the scratch directory for a look afterwards.
# The robustness tests (tests/robustness/lib.sh) build on these helpers: they
# set E2E_SCRATCH, E2E_PRESS_SECONDS and E2E_TIMEOUT before sourcing this file
# and start the game with launch_game and an audio driver of their own.

E2E_REPO=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
E2E_TIMEOUT=${E2E_TIMEOUT:-60} # seconds, the limit of every wait
E2E_SCRATCH=${E2E_SCRATCH:-tethrix-e2e} # the scratch directory's name, before its suffix
E2E_PRESS_SECONDS=${E2E_PRESS_SECONDS:-0.3} # s, how long press holds a key by default

# The screen space of the game: x from -1 to 1, y from -0.5625 to 0.5625, y up.
readonly SPACE_HALF_HEIGHT=0.5625

fail()
{
    echo "FAIL: $*" >&2
    e2e_report
    exit 1
}

note()
{
    echo "-- $*"
}

# Prints what the game wrote, for the log of a failed test.
e2e_report()
{
    local f
    for f in stdout stderr; do
        if [ -s "$E2E_DIR/$f" ]; then
            echo "---- game $f (last lines):" >&2
            tail -n 20 "$E2E_DIR/$f" | cat -v >&2
        fi
    done
    echo "---- scratch directory: $E2E_DIR" >&2
}

e2e_cleanup()
{
    if [ -n "${GAME_PID:-}" ] && kill -0 "$GAME_PID" 2>/dev/null; then
        kill -KILL "$GAME_PID" 2>/dev/null
        wait "$GAME_PID" 2>/dev/null
    fi
    if [ -z "${E2E_KEEP:-}" ]; then
        rm -rf "$E2E_DIR"
    fi
}

e2e_init()
{
    TETHRIX=$(realpath "${1:?the tethrix program}")
    FIND_CLIP=${2:+$(realpath "$2")}
    [ -x "$TETHRIX" ] || { echo "no program at $TETHRIX" >&2; exit 1; }
    [ -n "${DISPLAY:-}" ] || { echo "no DISPLAY: run under tests/support/with-xvfb.sh" >&2; exit 1; }
    E2E_DIR=$(mktemp -d "${TMPDIR:-/tmp}/$E2E_SCRATCH.XXXXXX")
    cp -r "$E2E_REPO/data" "$E2E_DIR/data"
    E2E_AUDIO=$E2E_DIR/audio.raw
    GAME_PID=
    WINDOW=
    GAME_ARGS=()
    trap e2e_cleanup EXIT
}

# wait_until DESCRIPTION COMMAND...: polls COMMAND every 0.1 s until it
# succeeds; fails the test after E2E_TIMEOUT seconds.
wait_until()
{
    local what=$1
    shift
    local deadline=$((SECONDS + E2E_TIMEOUT))
    while ! "$@"; do
        if [ $SECONDS -ge $deadline ]; then
            fail "timed out after ${E2E_TIMEOUT}s waiting for $what"
        fi
        sleep 0.1
    done
}

# start_game [VAR=VALUE...]: starts tethrix in the scratch directory with the
# disk audio driver (or what the arguments set instead) and waits for its
# window, which becomes $WINDOW.
start_game()
{
    rm -f "$E2E_AUDIO"
    launch_game SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$E2E_AUDIO" "$@"
}

# launch_game [VAR=VALUE...]: starts tethrix in the scratch directory with
# that environment and the options in the array GAME_ARGS (none unless set),
# its output into stdout and stderr there, and waits for its window, which
# becomes $WINDOW, and for the game's first frame in it (first_frame_drawn).
launch_game()
{
    (
        cd "$E2E_DIR" &&
            exec env "$@" "$TETHRIX" ${GAME_ARGS[@]+"${GAME_ARGS[@]}"} >"$E2E_DIR/stdout" 2>"$E2E_DIR/stderr"
    ) &
    GAME_PID=$!
    wait_until "the Tethrix window" find_window
    # No window manager: give the window the keyboard ourselves.
    xdotool windowfocus --sync "$WINDOW" 2>/dev/null || true
    # A mapped window is not yet a running game: the first frames compile
    # shaders and upload textures, and keys sent before them may arrive
    # together with their release.
    wait_until "the game's first frame" first_frame_drawn
}

find_window()
{
    kill -0 "$GAME_PID" 2>/dev/null || fail "tethrix ended before its window appeared"
    WINDOW=$(xdotool search --onlyvisible --name '^Tethrix$' 2>/dev/null | head -n1)
    [ -n "$WINDOW" ]
}

# first_frame_drawn: the window shows a frame of the game: the first stroke
# of the title "Tethrix" is white where the window's viewport puts it. Every
# start shows the title screen, whatever pictures could be loaded (the
# strokes are drawn without textures).
first_frame_drawn()
{
    game_running || fail "tethrix ended before its first frame"
    local w h px py
    read -r w h <<<"$(window_size)"
    read -r px py <<<"$(to_pixel -0.5 0.2 "$w" "$h")"
    near "$(window_pixel "$px" "$py")" "255 255 255" 4
}

game_running()
{
    kill -0 "$GAME_PID" 2>/dev/null
}

game_ended()
{
    ! kill -0 "$GAME_PID" 2>/dev/null
}

# wait_exit: waits for the game to end and sets $GAME_STATUS.
wait_exit()
{
    wait_until "tethrix to end" game_ended
    wait "$GAME_PID"
    GAME_STATUS=$?
    GAME_PID=
}

# hold KEY WHAT COMMAND...: holds KEY down until COMMAND succeeds (the key's
# effect, WHAT, is seen), then lets it go; fails the test after E2E_TIMEOUT
# seconds. The way to press a key whose effect matters.
hold()
{
    local key=$1 what=$2
    shift 2
    xdotool windowfocus --sync "$WINDOW" 2>/dev/null || true
    xdotool keydown "$key"
    wait_until "$what" "$@"
    xdotool keyup "$key"
}

# quit_game: holds Escape until tethrix ends, then sets $GAME_STATUS.
quit_game()
{
    hold Escape "tethrix to end after Escape" game_ended
    wait_exit
}

# press KEY [SECONDS]: one press held for SECONDS ($E2E_PRESS_SECONDS by
# default), for keys whose effect is not awaited (random keys, keys that must
# not reach the game). On a busy machine the game may see no press at all:
# where the effect matters, use hold.
press()
{
    xdotool windowfocus --sync "$WINDOW" 2>/dev/null || true
    xdotool keydown "$1"
    sleep "${2:-$E2E_PRESS_SECONDS}"
    xdotool keyup "$1"
}

# now_seconds: the wall clock in seconds, to the microsecond.
now_seconds()
{
    echo "$EPOCHREALTIME"
}

# timed_wait_until WHAT COMMAND...: waits like wait_until and brackets the
# moment the state came about: it came after STATE_AFTER (s, when the last
# look that did not see it began; empty when the first look saw it already)
# and before STATE_BY (when the look that saw it ended).
timed_wait_until()
{
    local what=$1
    shift
    local deadline=$((SECONDS + E2E_TIMEOUT)) start
    STATE_AFTER=
    while :; do
        start=$(now_seconds)
        if "$@"; then
            STATE_BY=$(now_seconds)
            return 0
        fi
        STATE_AFTER=$start
        if [ $SECONDS -ge $deadline ]; then
            fail "timed out after ${E2E_TIMEOUT}s waiting for $what"
        fi
        sleep 0.2
    done
}

# window_size: prints "WIDTH HEIGHT" of $WINDOW.
window_size()
{
    xdotool getwindowgeometry --shell "$WINDOW" |
        awk -F= '$1 == "WIDTH" { w = $2 } $1 == "HEIGHT" { h = $2 } END { print w, h }'
}

# screenshot NAME: a picture of the game's window into $E2E_DIR/NAME.png;
# prints its path.
screenshot()
{
    local path=$E2E_DIR/$1.png
    import -window "$WINDOW" "$path" 2>/dev/null || fail "import could not take $1"
    echo "$path"
}

# window_pixel X Y: prints "R G B" (0 to 255) of one pixel of $WINDOW as it
# shows now, X from the left, Y from the top: a screenshot of that pixel
# alone, many times quicker than a whole one, for waits that look often.
window_pixel()
{
    import -window "$WINDOW" -crop "1x1+$1+$2" -depth 8 txt:- 2>/dev/null |
        sed -n 's/^[^(]*(\([0-9.]*\),\([0-9.]*\),\([0-9.]*\).*/\1 \2 \3/p' |
        awk '{ printf "%d %d %d\n", $1, $2, $3 }'
}

# pixel IMAGE X Y: prints "R G B" (0 to 255) of one pixel, X from the left,
# Y from the top.
pixel()
{
    convert "$1" -crop "1x1+$2+$3" -depth 8 txt:- 2>/dev/null |
        sed -n 's/^[^(]*(\([0-9.]*\),\([0-9.]*\),\([0-9.]*\).*/\1 \2 \3/p' |
        awk '{ printf "%d %d %d\n", $1, $2, $3 }'
}

# image_size IMAGE: prints "WIDTH HEIGHT".
image_size()
{
    identify -format '%w %h' "$1"
}

# The pace of a played tape, SECONDS measured against RECORDED seconds of the
# tape. ran_fast: more than a tenth early, so the frames are not paced (a
# failure). ran_slow: three times the recorded time (a failure; late is what
# a busy machine makes of any build, seen at 1.4 times under AddressSanitizer
# and load). ran_late: more than a tenth late (said, not failed).
ran_fast() { awk -v s="$1" -v r="$2" 'BEGIN { exit !(s < 0.9 * r) }'; }
ran_slow() { awk -v s="$1" -v r="$2" 'BEGIN { exit !(s > 3 * r) }'; }
ran_late() { awk -v s="$1" -v r="$2" 'BEGIN { exit !(s > 1.1 * r) }'; }

# near "R G B" "R G B" TOLERANCE: true when every channel differs by at most
# TOLERANCE.
near()
{
    awk -v a="$1" -v b="$2" -v t="$3" 'BEGIN {
        split(a, p, " "); split(b, q, " ");
        for (i = 1; i <= 3; i++) { d = p[i] - q[i]; if (d < 0) d = -d; if (d > t) exit 1 }
        exit 0 }'
}

# expect_pixel IMAGE X Y "R G B" TOLERANCE WHAT
expect_pixel()
{
    local got
    got=$(pixel "$1" "$2" "$3")
    near "$got" "$4" "$5" || fail "$6: pixel ($2, $3) is ($got), expected ($4) within $5"
}

# The letterboxed 16:9 viewport for a window of WIDTH x HEIGHT, as the
# renderer sets it: prints "X Y W H" with Y counted from the bottom.
viewport()
{
    awk -v w="$1" -v h="$2" 'BEGIN {
        r = 1.7777777777777777;
        if (h > 0 && w / h < r) { vw = w; vh = int(w / r); x = 0; y = int((h - vh) / 2) }
        else { vh = h; vw = int(r * h); y = 0; x = int((w - vw) / 2) }
        print x, y, vw, vh }'
}

# to_pixel SX SY WIDTH HEIGHT: the window pixel (X from the left, Y from the
# top) whose area holds the point (SX, SY) of the screen space.
to_pixel()
{
    local v
    v=$(viewport "$3" "$4")
    awk -v sx="$1" -v sy="$2" -v v="$v" -v h="$4" -v hh="$SPACE_HALF_HEIGHT" 'BEGIN {
        split(v, p, " ");
        fx = p[1] + (sx + 1) / 2 * p[3];
        fy_bottom = p[2] + (sy + hh) / (2 * hh) * p[4];
        x = int(fx); y = h - 1 - int(fy_bottom);
        print x, y }'
}

# captured_clip CLIP [MIN_FRAME]: true when the clip's samples appear in the
# captured stream (from MIN_FRAME on); sets CLIP_FRAME. A stream whose left
# and right samples differ fails the test at once.
captured_clip()
{
    local out status
    out=$("$FIND_CLIP" "$1" "$E2E_AUDIO" "${2:-0}")
    status=$?
    case $status in
    0) CLIP_FRAME=$out ;;
    2) fail "left and right differ in the captured audio: $out" ;;
    3) return 1 ;; # no stream yet
    esac
    [ $status -eq 0 ]
}
