#!/usr/bin/env bash
# The Windows build's tethrix.exe as a player meets it, under wine on the
# display that tests/support/with-xvfb.sh gives (Mesa's llvmpipe draws
# through the X server): the title screen is drawn; with no audio device
# (wine has none here) the game plays silently after its usual line; a tape
# plays at its recorded pace (its ten seconds not 10 % early, from the title's
# first picture to the "end of the tape" line: a tape that is not paced ends
# in a fraction of its time; lateness is the machine's load, and only a tape
# that takes three times its length fails); Escape ends the program
# with status 0.
# Usage: tests/support/with-xvfb.sh tools/check/windows-smoke.sh TETHRIX_EXE [WORKDIR]
#   WORKDIR: where the program starts (an installed game's folder, which
#   holds data/); by default a scratch folder with a copy of data/.
# WINEPREFIX: the wine prefix (default: build/windows-wine of this tree).
set -uo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
exe=$(realpath "${1:?usage: windows-smoke.sh TETHRIX_EXE [WORKDIR]}")
workdir=${2:+$(realpath "$2")}
source "$root/tools/check/wine-lib.sh"
[ -f "$exe" ] || { echo "windows-smoke: no program at $exe" >&2; exit 1; }

# The game, from WORKDIR when one is given, under a wine server of its own.
wine_launcher "$exe" "$workdir"
wine_fresh_server

E2E_TIMEOUT=${E2E_TIMEOUT:-120}
source "$root/tests/e2e/lib.sh"
e2e_init "$launcher"
trap 'e2e_cleanup; rm -rf "$launcher_dir"; wineserver -k 2>/dev/null' EXIT

# The title's big letters, and the band below the level where the tape's end
# is written (window pixels, 1280x720).
title_drawn() { ! near "$(pixel "$(screenshot title)" 560 300)" "0 0 0" 8; }
band_brightness() {
    convert "$(screenshot band)" -crop 640x40+320+640 -format '%[fx:mean]' info: 2>/dev/null
}
band_written() { awk -v m="$(band_brightness)" 'BEGIN { exit !(m > 0.1) }'; }

note "the title, silent play, Escape"
launch_game
wait_until "the title screen" title_drawn
wait_until "the line that there is no audio device" grep -q '^Failed to open audio: ' "$E2E_DIR/stderr"
game_running || fail "the game ended without an audio device"
press Escape
wait_exit
[ "$GAME_STATUS" -eq 0 ] || fail "Escape ended the game with status $GAME_STATUS"

note "a ten-second tape at its recorded pace"
# Frames of a tenth of a second: the pace is then the program's sleeps, not
# how fast a busy machine draws under llvmpipe (at 1/60 s a frame, a loaded
# CI machine falls behind natively too).
TAPE_SECONDS=10 # s: 100 frames of 0.1 s on the title
tape=$E2E_DIR/title.tape
{
    echo "# tethrix tape 1, written by hand"
    for _ in $(seq 100); do echo "0.1 -"; done
} >"$tape"
# The program reads the tape through a Windows path, whatever its folder.
GAME_ARGS=(--play "$(winepath -w "$tape" 2>/dev/null)")
launch_game
wait_until "the title screen" title_drawn
start=$(date +%s.%N)
band_written && fail "the tape's end was written at its start"
wait_until "the end of the tape" band_written
seconds=$(awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN { printf "%.2f", b - a }')
note "the tape of ${TAPE_SECONDS}s ended after ${seconds}s"
ran_fast "$seconds" "$TAPE_SECONDS" &&
    fail "the tape of ${TAPE_SECONDS}s ended after ${seconds}s, more than 10 % early: not paced"
ran_slow "$seconds" "$TAPE_SECONDS" &&
    fail "the tape of ${TAPE_SECONDS}s took ${seconds}s, three times its length"
ran_late "$seconds" "$TAPE_SECONDS" &&
    note "(more than 10 % late: the machine is busy, or the title's polling is slow)"
game_running || fail "the program ended with the tape"
press Escape
wait_exit
[ "$GAME_STATUS" -eq 0 ] || fail "Escape after the tape ended with status $GAME_STATUS"
note "passed"
