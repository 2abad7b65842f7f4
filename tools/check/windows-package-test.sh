#!/usr/bin/env bash
# Builds the Windows packages of a Windows build directory (cpack there) and
# checks them as a player meets them, under wine in the build tree's prefix:
#   the programs: tethrix.exe and tethrix-replay.exe hold the game's icon and
#     the project's version information (wrestool of icoutils);
#   the zip: exactly the game's files in one folder, the README and licence
#     with Windows line ends; its replay driver, run there on its data/,
#     prints what the build's own prints on the source tree's data/ for a
#     committed tape;
#   the installer, page by page under Xvfb: the first page names the
#     version; Return on each page, and the last page's two ticked boxes
#     make the desktop shortcut and start the game from the installation
#     ("Run Tethrix"), whose window Escape then closes;
#   the installer, silently (/S): into Program Files\Tethrix with a
#     Start-menu entry, a desktop shortcut and an uninstaller registered
#     with Windows; the installed game passes tools/check/windows-smoke.sh in
#     its folder under Xvfb;
#   each uninstaller (/S) leaves no file, no shortcut and no registry key
#     behind: the prefix's registry files (system.reg, user.reg), which hold
#     the installer's keys while it is installed, name Tethrix nowhere.
# Registered as CTest test package_windows (label package) in the Windows
# build; also run by hand.
# Usage: tools/check/windows-package-test.sh BUILD_DIR
set -uo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
self=$(realpath "${BASH_SOURCE[0]}")
export WINEPREFIX=${WINEPREFIX:-$root/build/windows-wine}
# winemenubuilder, which would copy each shortcut into this machine's own
# menus and desktop (and note that in the registry), stays off.
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"

fail() { echo "windows-package-test: FAIL: $*" >&2; exit 1; }
note() { echo "-- $*"; }

# Time limits, in seconds, for the installer's pages and the game's window.
walk_timeout=120

# --- Inside the display: the installer page by page. ---
# Called as: windows-package-test.sh --walk SETUP_EXE WORK_DIR
# Each Return is pressed once the page before it shows whole, and the next
# one waits until the window's picture has changed. The welcome and the
# finish page have MUI's picture at their left, dark blue; the pages in
# between have none there.
if [ "${1:-}" = "--walk" ]; then
    setup=$2 work=$3
    wait_for() { # WHAT COMMAND...: polls COMMAND until it succeeds
        local what=$1 deadline=$((SECONDS + walk_timeout))
        shift
        until "$@"; do
            [ $SECONDS -lt $deadline ] || { import -window root "$work/walk-timeout.png" 2>/dev/null;
                fail "timed out after ${walk_timeout}s waiting for $what (screen in walk-timeout.png)"; }
            sleep 0.2
        done
    }
    window_named() { window=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1); [ -n "$window" ]; }
    picture() { import -window "$window" "$work/page.png" 2>/dev/null && md5sum <"$work/page.png"; }
    picture_changed() { [ "$(picture)" != "$before" ]; }
    side_picture() { # the left-hand picture of the welcome and finish pages
        local rgb
        picture >/dev/null || return 1
        rgb=$(convert "$work/page.png" -crop 1x1+20+150 -depth 8 txt:- 2>/dev/null |
            sed -n 's/^[^(]*(\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1 \2 \3/p')
        awk -v c="$rgb" 'BEGIN { split(c, v, " "); exit !(v[3] > 60 && v[3] > v[1] + 40 && v[3] > v[2] + 40) }'
    }
    enter() {
        xdotool windowfocus --sync "$window" 2>/dev/null || true
        xdotool keydown Return
        sleep 0.1
        xdotool keyup Return
    }
    # Whatever happens, no program of the prefix outlives the display.
    trap 'wineserver -k 2>/dev/null' EXIT
    wine "$setup" >"$work/walk.out" 2>&1 &
    # Read by the wait for the installer's end below.
    # shellcheck disable=SC2034
    setup_pid=$!
    wait_for "the installer's window" window_named '^Tethrix Setup$'
    wait_for "the welcome page" side_picture
    cp "$work/page.png" "$work/welcome.png"
    # Welcome, licence (I Agree), folder, Start-menu folder (Install).
    for page in welcome licence folder start-menu; do
        before=$(picture)
        enter
        wait_for "the page after the $page page" picture_changed
    done
    wait_for "the finish page" side_picture
    cp "$work/page.png" "$work/finish.png"
    enter
    wait_for "the installer's end" eval '! kill -0 "$setup_pid" 2>/dev/null'
    wait_for "the game that \"Run Tethrix\" starts" window_named '^Tethrix$'
    # Its title drawn (the big letters, not black), Escape ends it.
    title_drawn() {
        import -window "$window" "$work/game.png" 2>/dev/null &&
            [ "$(convert "$work/game.png" -crop 1x1+560+300 -depth 8 -format '%[fx:int(255*maxima)]' info: 2>/dev/null)" -gt 8 ]
    }
    wait_for "the game's title screen" title_drawn
    xdotool windowfocus --sync "$window" 2>/dev/null || true
    xdotool keydown Escape
    sleep 0.2
    xdotool keyup Escape
    wait_for "the game's end after Escape" eval '! window_named "^Tethrix$"'
    wineserver -w
    exit 0
fi

build=$(realpath "${1:?usage: windows-package-test.sh BUILD_DIR}")
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$build/CMakeCache.txt")
[ -n "$version" ] || fail "no project version in $build/CMakeCache.txt"
name=tethrix-$version-windows-x86_64
(cd "$build" && cpack >"$build/cpack-windows.log" 2>&1) || { cat "$build/cpack-windows.log" >&2; fail "cpack failed"; }
[ -f "$build/$name-setup.exe" ] || fail "no $name-setup.exe"
[ -f "$build/$name.zip" ] || fail "no $name.zip"

work=$(mktemp -d "${TMPDIR:-/tmp}/tethrix-windows-package.XXXXXX") || exit 1
trap 'rm -rf "$work"; wineserver -k 2>/dev/null' EXIT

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

note "the programs' icon and version"
for program in tethrix tethrix-replay; do
    exe=$build/$program.exe
    resources=$(wrestool -l "$exe" 2>&1) || fail "wrestool cannot read $program.exe: $resources"
    grep -q 'type=group_icon' <<<"$resources" || fail "$program.exe has no icon: $resources"
    grep -q 'type=version' <<<"$resources" || fail "$program.exe has no version information: $resources"
    # The icon: every size of tools/packaging/icons that an .ico can hold
    # (up to 256 pixels).
    wrestool -x --type=14 "$exe" -o "$work/$program.ico" 2>/dev/null || fail "the icon of $program.exe cannot be extracted"
    sizes=$(icotool -l "$work/$program.ico" | sed -n 's/.*--width=\([0-9]*\) --height=\([0-9]*\).*/\1x\2/p' | LC_ALL=C sort | paste -sd' ')
    want=$(ls "$root"/tools/packaging/icons/ | sed -n 's/^tethrix-\([0-9]*\)\.png$/\1/p' |
        awk '$1 <= 256 { print $1 "x" $1 }' | LC_ALL=C sort | paste -sd' ')
    [ "$sizes" = "$want" ] || fail "the icon of $program.exe has the sizes '$sizes', tools/packaging/icons '$want'"
    # The version information's strings (UTF-16 in the resource).
    strings=$(wrestool -x --raw --type=16 "$exe" | strings -el | paste -sd'|')
    for pair in "ProductName|Tethrix" "FileVersion|$version" "ProductVersion|$version" \
        "OriginalFilename|$program.exe"; do
        [[ "|$strings|" == *"|$pair|"* ]] || fail "$program.exe's version information lacks ${pair/|/ = }: $strings"
    done
done
note "tethrix.exe: $(wrestool -l "$build/tethrix.exe" | grep -c 'type=icon') icon images and the version $version"

# README.md and LICENSE.txt of a game folder: every line ends in CR LF, and
# without the CRs they are the source tree's README.md and LICENSE.
windows_line_ends() {
    local dir=$1 doc source
    for doc in README.md LICENSE.txt; do
        source=$root/${doc%.txt}
        [ "$(grep -c $'\r$' "$dir/$doc")" = "$(wc -l <"$dir/$doc")" ] && [ "$(wc -l <"$dir/$doc")" -gt 0 ] ||
            fail "$doc in $2 does not end each line in CR LF"
        cmp -s <(tr -d '\r' <"$dir/$doc") "$source" || fail "$doc in $2 is not the tree's ${source##*/}"
    done
}

note "the zip"
unzip -q "$build/$name.zip" -d "$work/zip" || fail "the zip does not unpack"
[ "$(ls "$work/zip")" = "$name" ] || fail "the zip does not hold one folder $name: $(ls "$work/zip")"
got=$(files_of "$work/zip/$name")
[ "$got" = "$expected_files" ] || fail "the zip holds: $(diff <(echo "$expected_files") <(echo "$got"))"
windows_line_ends "$work/zip/$name" "the zip"
tape=$root/tests/replays/hook-pickup.tape
(cd "$work/zip/$name" && wine ./tethrix-replay.exe "$(winepath -w "$tape")") \
    >"$work/replay.out" 2>"$work/replay.err" || fail "the zip's tethrix-replay failed: $(cat "$work/replay.err")"
(cd "$root" && wine "$build/tethrix-replay.exe" "$tape") >"$work/build.out" 2>&1 ||
    fail "the build's tethrix-replay failed"
cmp -s "$work/replay.out" "$work/build.out" ||
    fail "the zip's tethrix-replay differs from the build's: $(diff "$work/build.out" "$work/replay.out" | head -n 3)"

wineserver -k 2>/dev/null
wineserver -w
program_files=$WINEPREFIX/drive_c/Program\ Files
installed=$program_files/Tethrix
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tethrix'
[ -e "$installed" ] && fail "$installed exists before the installation (a run that was stopped?)"
shortcuts() { find "$WINEPREFIX/drive_c" -iname 'Tethrix.lnk' 2>/dev/null | sed "s|^$WINEPREFIX/drive_c/||" | LC_ALL=C sort; }
start_menu_entries() { shortcuts | grep -i '/Start Menu/'; }
desktop_shortcuts() { shortcuts | grep -i '/Desktop/'; }
# The registry files name Tethrix nowhere before an installation, so that
# what the installer writes is seen there, and what its uninstaller leaves:
# each key's header, and each value, that names it. Wine's own notes of the
# menu entries it made for shortcuts (Software\Wine\MenuFiles, of a prefix
# that ran shortcuts with winemenubuilder) are not the installer's.
registry_lines() {
    awk '/^\[/ { key = $0 } key !~ /^\[Software\\\\Wine\\\\MenuFiles\]/ && tolower($0) ~ /tethrix/' \
        "$WINEPREFIX/system.reg" "$WINEPREFIX/user.reg"
}
# (Uninstallers of earlier versions left the vendor's key, empty: a prefix
# they ran in loses it here.)
if grep -qF '[Software\\Tethrix maintainers]' "$WINEPREFIX/system.reg"; then
    wine reg delete 'HKLM\Software\Tethrix maintainers' /f >/dev/null 2>&1
    wineserver -w
fi
[ -z "$(registry_lines)" ] || fail "the prefix's registry names Tethrix before the installation: $(registry_lines | head -n 3)"

# After an uninstaller: no folder, no shortcut, no key (the server, ended,
# has written the registry files out).
removed_without_trace() {
    wineserver -w
    [ -e "$installed" ] && fail "$1 left behind in $installed: $(files_of "$installed" | tr '\n' ' ')"
    [ -z "$(shortcuts)" ] || fail "$1 left the shortcuts $(shortcuts | tr '\n' ' ')"
    [ -z "$(registry_lines)" ] || fail "$1 left registry keys or values:
$(registry_lines)"
}

note "the installer, page by page"
# The first page's title, with the version, as the installer has it.
grep -qF "!define MUI_WELCOMEPAGE_TITLE \"Welcome to the setup of Tethrix $version\"" \
    "$build/_CPack_Packages/win64/NSIS/project.nsi" || fail "the installer's first page does not name version $version"
# Its pictures of the pages stay in the build directory.
pages=$build/installer-pages
rm -rf "$pages" && mkdir -p "$pages"
"$root/tests/support/with-xvfb.sh" "$self" --walk "$build/$name-setup.exe" "$pages" ||
    fail "the installer's pages (their pictures are in $pages)"
[ -f "$installed/tethrix.exe" ] || fail "the installer's pages installed no tethrix.exe"
[ -n "$(desktop_shortcuts)" ] || fail "the finish page's box made no desktop shortcut"
note "shortcuts: $(shortcuts | paste -sd' ')"
wine "$installed/Uninstall.exe" /S >"$work/uninstall.out" 2>&1 ||
    fail "the uninstaller failed: $(cat "$work/uninstall.out")"
removed_without_trace "the uninstaller after the installation page by page"

note "the installer, silently"
wine "$build/$name-setup.exe" /S >"$work/install.out" 2>&1 || fail "the installer failed: $(cat "$work/install.out")"
wineserver -w
got=$(files_of "$installed" | grep -v '^Uninstall.exe$')
[ "$got" = "$expected_files" ] || fail "installed: $(diff <(echo "$expected_files") <(echo "$got"))"
windows_line_ends "$installed" "the installation"
[ -f "$installed/Uninstall.exe" ] || fail "no uninstaller in $installed"
[ -n "$(start_menu_entries)" ] || fail "no Start-menu entry Tethrix.lnk"
[ -n "$(desktop_shortcuts)" ] || fail "no desktop shortcut Tethrix.lnk"
wine reg query "$uninstall_key" >"$work/reg.out" 2>&1 || fail "the uninstaller is not registered"
grep -q 'Uninstall.exe' "$work/reg.out" || fail "the registration names no uninstaller"
wineserver -w
# What the installer wrote, as the registry file holds it: the uninstaller's
# registration and the installation's folder under the vendor's key.
registry_lines >"$work/installed.reg"
grep -qF '[Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Tethrix]' "$work/installed.reg" ||
    fail "system.reg holds no uninstaller registration: $(cat "$work/installed.reg")"
grep -qF '[Software\\Tethrix maintainers\\Tethrix]' "$work/installed.reg" ||
    fail "system.reg holds no key of the installation's folder: $(cat "$work/installed.reg")"

note "the installed game"
"$root/tests/support/with-xvfb.sh" "$root/tools/check/windows-smoke.sh" "$installed/tethrix.exe" \
    "$installed" || fail "the installed game failed its smoke test"

note "the uninstaller, silently"
wine "$installed/Uninstall.exe" /S >"$work/uninstall.out" 2>&1 ||
    fail "the uninstaller failed: $(cat "$work/uninstall.out")"
# It runs on from a copy of itself: wait for every program of the prefix.
removed_without_trace "the uninstaller"
note "passed"
