#!/usr/bin/env bash
# A tape recorded by the Windows build's tethrix.exe, under wine on the
# display that tests/support/with-xvfb.sh gives, replays to the very same
# lines with the Linux x86-64 build's tethrix-replay, the i386 build's and
# the Windows build's own: a short run (z starts it, Right and then x held
# until the tape says the game saw them, Escape ends it) under --record,
# compared with tools/check/compare-builds.sh. The tapes recorded by the
# other programs cross the builds in the determinism tests (the committed
# tapes of tests/replays/tapes/) and in the browser suite.
# Usage: tests/support/with-xvfb.sh tools/check/windows-tapes.sh WINDOWS_DIR X64_DIR I386_DIR
# WINEPREFIX: the wine prefix (default: build/windows-wine of this tree).
set -uo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
if [ $# -ne 3 ]; then
    echo "usage: windows-tapes.sh WINDOWS_DIR X64_DIR I386_DIR" >&2
    exit 2
fi
windows_dir=$(realpath "$1")
x64_dir=$(realpath "$2")
i386_dir=$(realpath "$3")
exe=$windows_dir/tethrix.exe
source "$root/tools/check/wine-lib.sh"
[ -f "$exe" ] || { echo "windows-tapes: no program at $exe" >&2; exit 1; }

wine_launcher "$exe"
wine_fresh_server

E2E_TIMEOUT=${E2E_TIMEOUT:-120}
source "$root/tests/e2e/lib.sh"
e2e_init "$launcher"
trap 'e2e_cleanup; rm -rf "$launcher_dir"; wineserver -k 2>/dev/null' EXIT

tape=$E2E_DIR/windows.tape
tape_holds() { grep -q "$1" "$tape"; }

note "a run recorded by the Windows game"
# The program writes the tape through a Windows path, whatever its folder.
GAME_ARGS=(--record "$(winepath -w "$tape" 2>/dev/null)")
launch_game
hold z "a frame holding z on the tape" tape_holds ' z$'
hold Right "a frame holding right on the tape" tape_holds ' right$'
hold x "a frame holding x on the tape" tape_holds ' x$'
quit_game
[ "$GAME_STATUS" -eq 0 ] || fail "Escape ended the recording with status $GAME_STATUS"
head -n1 "$tape" | grep -q "^# tethrix tape 1, recorded by tethrix [0-9.]*;" ||
    fail "the tape's first line is '$(head -n1 "$tape")'"
grep -q $'\r' "$tape" && fail "the Windows game's tape has carriage returns"
tail -n1 "$tape" | grep -q ' escape$' || fail "the tape does not end with Escape held"
note "recorded $(grep -vc '^#' "$tape") frames"

for other in "$i386_dir" "$windows_dir"; do
    "$root/tools/check/compare-builds.sh" "$x64_dir" "$other" "$tape" ||
        fail "the Windows game's tape replays differently in $(basename "$other")"
done
replayed=$(cd "$root" && "$x64_dir/tethrix-replay" "$tape")
grep -q ' mode 1 ' <<<"$replayed" || fail "the replayed run never left the title"
note "passed"
