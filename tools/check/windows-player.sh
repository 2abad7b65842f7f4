#!/usr/bin/env bash
# The Windows build as a player meets it beyond the first start, under wine on
# the display that tests/support/with-xvfb.sh gives, with tapes named in
# Latin and Japanese letters in folders whose names hold spaces:
#   - a start that fails (no OpenGL 2.0: MESA_GL_VERSION_OVERRIDE=1.1) shows
#     its message in a dialog and on stderr, and ends with status 1 once the
#     dialog is dismissed (Return); the tape it was to record was created
#     under its own name (Läufer.tape) and is gone again;
#   - a command line or a tape that is refused (an unknown option, a bad
#     line in Läufer.script, read by its name) shows its lines in a dialog
#     and ends with status 2 once it is dismissed;
#   - the game's own fatal exit inside a frame ("Out of objects", reached by
#     playing tests/replays/long/out-of-objects.tape) prints its line on
#     stdout as before (a text-mode line) before its dialog comes up, and
#     ends with status 1 once the dialog is dismissed;
#   - started from a folder without data/, the game finds the data/ beside
#     tethrix.exe (no notice, no loader line), records a tape named 走る.tape
#     and is paced from its first second (the tape's first two seconds hold
#     no more frames than the display's refresh allows);
#   - tethrix-replay.exe replays that tape by its name;
#   - with no data/ anywhere, one notice dialog says so, naming both places
#     (the current folder's name in German letters), and once it is
#     dismissed the game plays on with its substitute pictures.
# Usage: tests/support/with-xvfb.sh tools/check/windows-player.sh BUILD_DIR
#   BUILD_DIR: the Windows build (tethrix.exe, tethrix-replay.exe, SDL2.dll)
# WINEPREFIX: the wine prefix (default: build/windows-wine of this tree).
set -uo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=$(realpath "${1:?usage: windows-player.sh BUILD_DIR}")
source "$root/tools/check/wine-lib.sh"
for f in tethrix.exe tethrix-replay.exe SDL2.dll; do
    [ -f "$build/$f" ] || { echo "windows-player: no $f in $build" >&2; exit 1; }
done

# The e2e helpers (waits, pixels, keys); the program they start is set per
# case through a launcher.
E2E_TIMEOUT=${E2E_TIMEOUT:-120}
source "$root/tests/e2e/lib.sh"
launcher_dir=$(mktemp -d "${TMPDIR:-/tmp}/tethrix-wine.XXXXXX") || exit 1
launcher=$launcher_dir/tethrix
echo '#!/bin/sh' >"$launcher"
chmod +x "$launcher"
e2e_init "$launcher"
trap 'e2e_cleanup; rm -rf "$launcher_dir"; wineserver -k 2>/dev/null' EXIT

wine_fresh_server

# The installed game: tethrix.exe and its DLL beside data/, in a folder with
# a space; the player starts it from another one; tapes go to a third.
game_dir="$E2E_DIR/Tethrix game"
elsewhere="$E2E_DIR/somewhere else"
tapes="$E2E_DIR/my tapes"
mkdir -p "$game_dir" "$elsewhere" "$tapes"
cp "$build/tethrix.exe" "$build/tethrix-replay.exe" "$build/SDL2.dll" "$game_dir/"
mv "$E2E_DIR/data" "$game_dir/data"

# uses_program DIR EXE: the launcher starts DIR/EXE under wine from $START.
uses_program() {
    {
        echo '#!/bin/sh'
        echo "cd \"\$START\" || exit 1"
        echo "exec wine '$1/$2' \"\$@\""
    } >"$launcher"
}

# The dialog titled TITLE is up; sets DIALOG.
dialog_shown() {
    game_running || fail "the program ended before its dialog: $(cat -v "$E2E_DIR/stderr")"
    DIALOG=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1)
    [ -n "$DIALOG" ]
}

# dismiss: Return on the dialog, as a player's.
dismiss() {
    xdotool windowfocus --sync "$DIALOG" 2>/dev/null || true
    xdotool key --window "$DIALOG" Return
}

# Starts the launcher with GAME_ARGS from $START without waiting for a window.
start_without_window() {
    (exec env "$@" "$launcher" ${GAME_ARGS[@]+"${GAME_ARGS[@]}"} \
        >"$E2E_DIR/stdout" 2>"$E2E_DIR/stderr") &
    GAME_PID=$!
}

note "a start without OpenGL 2.0: a dialog, status 1, no tape left"
uses_program "$game_dir" tethrix.exe
export START=$elsewhere
latin="Läufer.tape"
GAME_ARGS=(--record "$(winepath -w "$tapes/$latin" 2>/dev/null)")
start_without_window MESA_GL_VERSION_OVERRIDE=1.1
wait_until "the error dialog" dialog_shown "Tethrix - error"
[ -f "$tapes/$latin" ] || fail "the tape was not created as '$latin': $(ls "$tapes")"
[ "$(find "$tapes" -mindepth 1 | wc -l)" -eq 1 ] || fail "more than the one tape was created: $(ls "$tapes")"
game_running || fail "the program did not wait for the dialog"
dismiss
wait_exit
[ "$GAME_STATUS" -eq 1 ] || fail "the failed start ended with status $GAME_STATUS, not 1"
grep -q '^Could not find the OpenGL 2.0 function ' "$E2E_DIR/stderr" ||
    fail "stderr does not say what failed: $(cat -v "$E2E_DIR/stderr")"
[ -z "$(ls "$tapes")" ] || fail "the failed start left its tape behind: $(ls "$tapes")"

note "a refused option and a refused tape: their lines in a dialog too, status 2"
script="Läufer.script"
printf '0.016666666666666666 -\nnot a frame\n' >"$tapes/$script"
script_path=$(winepath -w "$tapes/$script" 2>/dev/null)
# Each: the arguments (tab-separated), then what stderr must hold.
while IFS='|' read -r args said; do
    IFS=$'\t' read -r -a GAME_ARGS <<<"$args"
    start_without_window
    wait_until "the error dialog for ${GAME_ARGS[*]}" dialog_shown "Tethrix - error"
    dismiss
    wait_exit
    [ "$GAME_STATUS" -eq 2 ] || fail "${GAME_ARGS[*]}: status $GAME_STATUS, not 2"
    grep -qF "$said" "$E2E_DIR/stderr" || fail "${GAME_ARGS[*]}: stderr holds $(cat -v "$E2E_DIR/stderr")"
done <<CASES
--bogus|tethrix: unrecognized option '--bogus'
--play	$script_path|line 2:
CASES
rm "$tapes/$script"

note "the game's own fatal exit: its stdout line, then a dialog, status 1"
# The tape plays at its recorded pace, about 13 s of frames. Its window is
# made small as soon as it shows: llvmpipe fills every pixel of tens of
# thousands of sprites a frame, about 40 CPU-seconds at the window's first
# size. What the game does depends on the tape alone (tethrix-replay, without
# a window, runs out of objects on the same frame).
GAME_ARGS=(--play "$(winepath -w "$root/tests/replays/long/out-of-objects.tape" 2>/dev/null)")
start_without_window
wait_until "the Tethrix window" find_window
SMALL_WINDOW="64 36" # pixels
xdotool windowsize "$WINDOW" $SMALL_WINDOW
wait_until "the error dialog for Out of objects" dialog_shown "Tethrix - error"
# All of stdout is out before the dialog shows; the line's bytes are the
# program's own, a text-mode stream's line end included.
[ "$(tail -n1 "$E2E_DIR/stdout")" = $'Out of objects\r' ] ||
    fail "stdout does not end with the line Out of objects: $(tail -n3 "$E2E_DIR/stdout" | cat -v)"
dismiss
wait_exit
[ "$GAME_STATUS" -eq 1 ] || fail "Out of objects ended with status $GAME_STATUS, not 1"

note "data/ beside the program, a tape named in Japanese, paced from the start"
japanese="走る.tape"
GAME_ARGS=(--record "$(winepath -w "$tapes/$japanese" 2>/dev/null)")
launch_game
# The recorded time, in seconds, of the tape's frames so far.
tape_seconds() { awk '!/^#/ { t += $1 } END { printf "%.3f\n", t }' "$tapes/$japanese"; }
long_enough() { awk -v t="$(tape_seconds)" 'BEGIN { exit !(t >= 3) }'; }
wait_until "three seconds of tape" long_enough
xdotool search --onlyvisible --name '^Tethrix - notice$' >/dev/null 2>&1 &&
    fail "a notice came up although data/ is beside the program"
quit_game
[ "$GAME_STATUS" -eq 0 ] || fail "Escape ended the recording with status $GAME_STATUS"
grep -q 'Failed to load\|no data/' "$E2E_DIR/stderr" &&
    fail "the data/ beside the program was not used: $(grep 'Failed\|no data' "$E2E_DIR/stderr")"
[ "$(ls "$tapes")" = "$japanese" ] || fail "the tape is not named '$japanese': $(ls "$tapes")"
# Paced: the frames of the first two seconds (the first frame's time is the
# start's) come no faster than the display refreshes, 60 Hz under wine and
# Xvfb; unpaced they come at 90 to 140 a second.
FIRST_SECONDS=2   # s of the tape
MOST_FRAMES=132   # frames in them: 60 Hz and a tenth for frames cut short
frames=$(awk -v s="$FIRST_SECONDS" '!/^#/ { n++; if (n > 1) t += $1; if (t <= s) f++ }
    END { print f }' "$tapes/$japanese")
note "the tape's first ${FIRST_SECONDS}s hold $frames frames"
[ "$frames" -le "$MOST_FRAMES" ] ||
    fail "the first ${FIRST_SECONDS}s of the tape hold $frames frames: not paced from the start"

note "tethrix-replay.exe replays the tape by its name"
tape_frames=$(grep -vc '^#' "$tapes/$japanese")
(cd "$game_dir" && timeout "$E2E_TIMEOUT" wine tethrix-replay.exe \
    "$(winepath -w "$tapes/$japanese" 2>/dev/null)" >"$E2E_DIR/replay" 2>"$E2E_DIR/replay.err")
status=$?
[ "$status" -eq 0 ] || fail "the replay ended with $status: $(cat -v "$E2E_DIR/replay.err")"
[ "$(grep -c '^frame ' "$E2E_DIR/replay")" -ge $((tape_frames - 1)) ] ||
    fail "the replay printed $(grep -c '^frame ' "$E2E_DIR/replay") frames of $tape_frames"
[ "$(tail -n1 "$E2E_DIR/replay")" = quit ] || fail "the replay did not end with Escape's quit"

note "no data/ anywhere: one notice, then the game plays on"
uses_program "$build" tethrix.exe
GAME_ARGS=()
export START="$E2E_DIR/Spiele für später"
mkdir "$START"
start_without_window
wait_until "the notice dialog" dialog_shown "Tethrix - notice"
grep -q '^tethrix: no data/ folder in .*\\Spiele für später, nor beside the program in .*: ' \
    "$E2E_DIR/stderr" || fail "stderr does not name both places: $(cat -v "$E2E_DIR/stderr")"
grep -q 'tools/run.sh' "$E2E_DIR/stderr" && fail "the advice names tools/run.sh on Windows"
dismiss
wait_until "the Tethrix window" find_window
wait_until "the game's first frame" first_frame_drawn
[ "$(grep -c 'no data/ folder' "$E2E_DIR/stderr")" -eq 1 ] || fail "the notice came more than once"
xdotool search --onlyvisible --name '^Tethrix - notice$' >/dev/null 2>&1 &&
    fail "a second notice came up"
quit_game
[ "$GAME_STATUS" -eq 0 ] || fail "Escape after the notice ended with status $GAME_STATUS"
note "passed"
