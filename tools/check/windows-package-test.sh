#!/usr/bin/env bash
# Builds the Windows packages of a Windows build directory (cpack there) and
# checks them as a player meets them, under wine in the build tree's prefix:
#   the zip: exactly the game's files in one folder; its replay driver,
#     run there on its data/, prints what the build's own prints on the
#     source tree's data/ for a committed tape;
#   the installer: installs silently (/S) into Program Files\Tethrix with a
#     Start-menu entry and an uninstaller registered with Windows; the
#     installed game passes tools/check/windows-smoke.sh in its folder
#     under Xvfb; the uninstaller (/S) then leaves no file, no entry and no
#     registration behind.
# Registered as CTest test package_windows (label package) in the Windows
# build; also run by hand.
# Usage: tools/check/windows-package-test.sh BUILD_DIR
set -uo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=$(realpath "${1:?usage: windows-package-test.sh BUILD_DIR}")
export WINEPREFIX=${WINEPREFIX:-$root/build/windows-wine}
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

fail() { echo "windows-package-test: FAIL: $*" >&2; exit 1; }
note() { echo "-- $*"; }

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$build/CMakeCache.txt")
[ -n "$version" ] || fail "no project version in $build/CMakeCache.txt"
name=tethrix-$version-windows-x86_64
(cd "$build" && cpack >"$build/cpack-windows.log" 2>&1) || { cat "$build/cpack-windows.log" >&2; fail "cpack failed"; }
[ -f "$build/$name-setup.exe" ] || fail "no $name-setup.exe"
[ -f "$build/$name.zip" ] || fail "no $name.zip"

work=$(mktemp -d "${TMPDIR:-/tmp}/tethrix-windows-package.XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT

# What both packages hold, relative to the game's folder.
expected_files="LICENSE.txt
README.md
SDL2.dll
data/heart.png
data/heart_container.png
data/jump.wav
data/pickup_heart.wav
data/planet.png
data/tile_01.png
data/walker.png
tethrix-replay.exe
tethrix.exe"
files_of() { (cd "$1" && find . -type f | sed 's|^\./||' | LC_ALL=C sort); }

note "the zip"
unzip -q "$build/$name.zip" -d "$work/zip" || fail "the zip does not unpack"
[ "$(ls "$work/zip")" = "$name" ] || fail "the zip does not hold one folder $name: $(ls "$work/zip")"
got=$(files_of "$work/zip/$name")
[ "$got" = "$expected_files" ] || fail "the zip holds: $(diff <(echo "$expected_files") <(echo "$got"))"
tape=$root/tests/replays/hook-pickup.tape
(cd "$work/zip/$name" && wine ./tethrix-replay.exe "$(winepath -w "$tape")") \
    >"$work/replay.out" 2>"$work/replay.err" || fail "the zip's tethrix-replay failed: $(cat "$work/replay.err")"
(cd "$root" && wine "$build/tethrix-replay.exe" "$tape") >"$work/build.out" 2>&1 ||
    fail "the build's tethrix-replay failed"
cmp -s "$work/replay.out" "$work/build.out" ||
    fail "the zip's tethrix-replay differs from the build's: $(diff "$work/build.out" "$work/replay.out" | head -n 3)"

note "the installer, silently"
wineserver -k 2>/dev/null
wineserver -w
program_files=$WINEPREFIX/drive_c/Program\ Files
installed=$program_files/Tethrix
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tethrix'
[ -e "$installed" ] && fail "$installed exists before the installation (a run that was stopped?)"
start_menu_entries() { find "$WINEPREFIX/drive_c" -iname 'Tethrix.lnk' 2>/dev/null; }
wine "$build/$name-setup.exe" /S >"$work/install.out" 2>&1 || fail "the installer failed: $(cat "$work/install.out")"
wineserver -w
got=$(files_of "$installed" | grep -v '^Uninstall.exe$')
[ "$got" = "$expected_files" ] || fail "installed: $(diff <(echo "$expected_files") <(echo "$got"))"
[ -f "$installed/Uninstall.exe" ] || fail "no uninstaller in $installed"
[ -n "$(start_menu_entries)" ] || fail "no Start-menu entry Tethrix.lnk"
note "Start-menu entry: $(start_menu_entries | sed "s|^$WINEPREFIX/||")"
wine reg query "$uninstall_key" >"$work/reg.out" 2>&1 || fail "the uninstaller is not registered"
grep -q 'Uninstall.exe' "$work/reg.out" || fail "the registration names no uninstaller"

note "the installed game"
"$root/tests/support/with-xvfb.sh" "$root/tools/check/windows-smoke.sh" "$installed/tethrix.exe" \
    "$installed" || fail "the installed game failed its smoke test"

note "the uninstaller, silently"
wine "$installed/Uninstall.exe" /S >"$work/uninstall.out" 2>&1 ||
    fail "the uninstaller failed: $(cat "$work/uninstall.out")"
# It runs on from a copy of itself: wait for every program of the prefix.
wineserver -w
[ -e "$installed" ] && fail "left behind in $installed: $(files_of "$installed" | tr '\n' ' ')"
[ -z "$(start_menu_entries)" ] || fail "the Start-menu entry is left: $(start_menu_entries)"
wine reg query "$uninstall_key" >/dev/null 2>&1 && fail "the uninstaller's registration is left"
wine reg query 'HKLM\Software\Tethrix' >/dev/null 2>&1 && fail "the installer's registry key is left"
note "passed"
