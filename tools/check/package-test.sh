#!/usr/bin/env bash
# Builds the Debian package of one build directory (cpack -G DEB in it) and
# checks it the way a distribution and a user meet it: lintian with no error
# and no warning, the control fields, the exact file list with owners and
# modes, one version everywhere (package, changelog, metadata, manual page),
# the copyright file against LICENSE, the manual page through man, the
# AppStream metadata through appstreamcli and its id against the desktop
# entry's, the launcher (working directory, arguments and exit status, through
# symlinks and paths with spaces, for both commands), the installed
# tethrix-replay replaying a tape named relative to an unrelated directory to
# its golden output, and finally the real game started with the desktop
# entry's command from an unrelated directory under Xvfb: every image and
# sound must load, and Escape must end it with status 0. Registered as
# CTest test package_deb (label package) by tools/packaging/CMakeLists.txt; also run
# by hand.
# A package of a cross build (arm64 on an x86-64 host; TETHRIX_EMULATOR then
# holds the emulator's command, as its CTest test sets it) gets every check
# but the last, which becomes a headless start under the emulator through the
# launcher: OpenGL under emulation takes minutes to open the window, so the
# window test is left to native machines.
# Usage: tools/check/package-test.sh BUILD_DIR
set -euo pipefail

# Time limits, in seconds, for the game under Xvfb.
window_timeout=60
exit_timeout=30

fail() { echo "package-test: FAIL: $*" >&2; exit 1; }

# --- Inside the display: start the game, wait for its window, press Escape. ---
# Called as: package-test.sh --play GAMES_DIR RUN_DIR OUT_DIR COMMAND...
# where COMMAND is the desktop entry's, found on PATH in GAMES_DIR.
if [ "${1:-}" = "--play" ]; then
    games_dir=$2 run_dir=$3 out=$4
    shift 4
    cd "$run_dir"
    PATH="$games_dir:$PATH" SDL_AUDIODRIVER=dummy "$@" >"$out/stdout" 2>"$out/stderr" &
    pid=$!
    window=
    for _ in $(seq 1 $((window_timeout * 10))); do
        kill -0 "$pid" 2>/dev/null || break
        window=$(xdotool search --onlyvisible --name '^Tethrix$' 2>/dev/null | head -n1) || true
        [ -n "$window" ] && break
        sleep 0.1
    done
    if [ -z "$window" ]; then
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
        echo "no window titled Tethrix appeared" >"$out/play-error"
        exit 1
    fi
    # Let the game run a few frames past its start before quitting.
    sleep 1
    xdotool windowfocus --sync "$window"
    xdotool keydown Escape
    sleep 0.2
    xdotool keyup Escape
    for _ in $(seq 1 $((exit_timeout * 10))); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$pid" 2>/dev/null; then
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
        echo "the game did not end within ${exit_timeout} s of Escape" >"$out/play-error"
        exit 1
    fi
    status=0
    wait "$pid" || status=$?
    echo "$status" >"$out/status"
    exit 0
fi

[ $# -eq 1 ] || { echo "usage: $0 BUILD_DIR" >&2; exit 2; }
build=$(cd "$1" && pwd -P)
self=$(readlink -f "$0")
[ -f "$build/CPackConfig.cmake" ] || fail "$build has no CPackConfig.cmake (is the tethrix program built there?)"
# The sources this build was configured from: the data, icons and README to compare with.
repo=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$build/CMakeCache.txt")
[ -d "$repo" ] || fail "cannot find the source directory of $build"
with_xvfb=$repo/tests/support/with-xvfb.sh

# Paths with spaces on purpose: every path the launcher handles must be quoted.
scratch=$(mktemp -d /tmp/tethrix-package.XXXXXX)
scratch=$(readlink -f "$scratch")
trap 'rm -rf "$scratch"' EXIT
root="$scratch/unpacked root"

# --- The package ---------------------------------------------------------------
rm -f "$build"/tethrix_*.deb
if ! (cd "$build" && cpack -G DEB) >"$scratch/cpack.log" 2>&1; then
    cat "$scratch/cpack.log" >&2
    fail "cpack -G DEB failed in $build"
fi
shopt -s nullglob
debs=("$build"/tethrix_*.deb)
shopt -u nullglob
[ ${#debs[@]} -eq 1 ] || fail "expected one tethrix_*.deb in $build, found ${#debs[@]}"
deb=${debs[0]}
echo "package-test: $deb"
dpkg-deb -x "$deb" "$root"

# --- lintian: no error and no warning, whatever the architecture ------------------
# Tags overridden in the package (usr/share/lintian/overrides/tethrix, each
# with its reason) do not count; lintian reads the overrides itself.
if ! lintian --fail-on error,warning "$deb" >"$scratch/lintian.log" 2>&1; then
    cat "$scratch/lintian.log" >&2
    fail "lintian reports errors or warnings for $deb"
fi

# The architecture the program was built for, from its ELF header:
# class (byte 4) 1 = 32-bit, 2 = 64-bit; machine (bytes 18-19) 3 = i386,
# 62 = x86-64, 183 = AArch64.
program="$root/usr/lib/games/tethrix/tethrix"
[ -f "$program" ] || fail "no usr/lib/games/tethrix/tethrix in the package"
elf_class=$(od -An -tu1 -j4 -N1 "$program" | tr -d ' ')
elf_machine=$(od -An -tu2 -j18 -N2 "$program" | tr -d ' ')
case "$elf_class/$elf_machine" in
    1/3) arch=i386 ;;
    2/62) arch=amd64 ;;
    2/183) arch=arm64 ;;
    *) fail "the program is no i386, x86-64 or AArch64 executable (ELF class $elf_class, machine $elf_machine)" ;;
esac
case "$deb" in
    *_"$arch".deb) ;;
    *) fail "package file $deb is not named for architecture $arch" ;;
esac

# --- Control fields ------------------------------------------------------------
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = tethrix ] || fail "Package is '$(field Package)'"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture is '$(field Architecture)', the program is $arch"
[ "$(field Section)" = games ] || fail "Section is '$(field Section)'"
maintainer_form='^[^<]+ <[^@>]+@[^>]+>$'
[[ "$(field Maintainer)" =~ $maintainer_form ]] || fail "Maintainer '$(field Maintainer)' is not 'Name <address>'"
description=$(field Description)
[ "$(printf '%s\n' "$description" | wc -l)" -ge 2 ] || fail "Description has no long text: '$description'"
depends=$(field Depends)
depends_names=$(printf '%s\n' "$depends" | tr ',' '\n' | sed 's/^ *//; s/[ (].*//')
for library in libsdl2-2.0-0 libgl1 libc6; do
    printf '%s\n' "$depends_names" | grep -qxF "$library" || fail "Depends '$depends' lacks $library"
done
homepage=$(field Homepage)
[[ $homepage =~ ^https:// ]] || fail "Homepage '$homepage' is no https address"

# --- Files: exactly the layout, owned by root, with sane modes ------------------
# The AppStream id names the metadata file and the desktop entry.
shopt -s nullglob
metainfos=("$root"/usr/share/metainfo/*.metainfo.xml)
shopt -u nullglob
[ ${#metainfos[@]} -eq 1 ] || fail "expected one usr/share/metainfo/*.metainfo.xml, found ${#metainfos[@]}"
metainfo=${metainfos[0]}
app_id=$(xmllint --xpath 'string(/component/id)' "$metainfo") || fail "the metadata is no well-formed XML"
[ -n "$app_id" ] || fail "the metadata has no component id"

icon_sizes=()
for icon in "$repo"/tools/packaging/icons/tethrix-*.png; do
    [ -f "$icon" ] || continue
    size=${icon##*/tethrix-}
    size=${size%.png}
    [[ $size =~ ^[0-9]+$ ]] && icon_sizes+=("$size")
done
[ ${#icon_sizes[@]} -gt 0 ] || fail "tools/packaging/icons holds no tethrix-<size>.png"
data_files="planet.png tile_01.png heart.png heart_container.png walker.png pickup_heart.wav jump.wav"
executables="usr/games/tethrix usr/games/tethrix-replay usr/lib/games/tethrix/tethrix usr/lib/games/tethrix/tethrix-replay"
{
    for f in $executables; do echo "$f"; done
    for f in $data_files; do echo "usr/share/games/tethrix/data/$f"; done
    echo "usr/share/applications/$app_id.desktop"
    echo "usr/share/metainfo/$app_id.metainfo.xml"
    for s in "${icon_sizes[@]}"; do echo "usr/share/icons/hicolor/${s}x${s}/apps/tethrix.png"; done
    echo usr/share/man/man6/tethrix.6.gz
    echo usr/share/man/man6/tethrix-replay.6.gz
    for f in README.md changelog.gz copyright; do echo "usr/share/doc/tethrix/$f"; done
} | LC_ALL=C sort >"$scratch/expected-files"
(cd "$root" && find . ! -type d | sed 's|^\./||' | LC_ALL=C sort) >"$scratch/packaged-files"
if ! diff -u "$scratch/expected-files" "$scratch/packaged-files" >&2; then
    fail "the package's files differ from the install layout (- expected, + packaged)"
fi

dpkg-deb -c "$deb" | awk '$2 != "root/root" { print; bad = 1 } END { exit bad }' >&2 ||
    fail "files not owned by root/root in the archive"

while read -r f; do
    case " $executables " in *" $f "*) mode=755 ;; *) mode=644 ;; esac
    [ "$(stat -c %a "$root/$f")" = $mode ] || fail "$f has mode $(stat -c %a "$root/$f"), not $mode"
done <"$scratch/expected-files"

for f in $data_files; do
    cmp -s "$repo/data/$f" "$root/usr/share/games/tethrix/data/$f" || fail "data/$f differs from the packaged copy"
done
cmp -s "$repo/README.md" "$root/usr/share/doc/tethrix/README.md" || fail "README.md differs from the packaged copy"

# Each icon is a PNG of the size its directory names (IHDR width and height).
for s in "${icon_sizes[@]}"; do
    icon="$root/usr/share/icons/hicolor/${s}x${s}/apps/tethrix.png"
    signature=$(od -An -tx1 -N8 "$icon" | tr -d ' ')
    [ "$signature" = 89504e470d0a1a0a ] || fail "$icon is not a PNG"
    read -r width height < <(od -An -tu1 -j16 -N8 "$icon" |
        awk '{ print ($1 * 16777216 + $2 * 65536 + $3 * 256 + $4), ($5 * 16777216 + $6 * 65536 + $7 * 256 + $8) }')
    [ "$width" = "$s" ] && [ "$height" = "$s" ] || fail "icon for ${s}x${s} is ${width}x${height}"
done

# --- One version: the project's, in the package, changelogs, metadata and manual --
version=$(field Version)
project_version=$(sed -n 's/^project(tethrix VERSION \([^ )]*\).*/\1/p' "$repo/CMakeLists.txt")
[ "$version" = "$project_version" ] || fail "the package's version is '$version', the project's '$project_version'"
# Every release of CHANGELOG.md, newest first, must reach the Debian changelog
# and the metadata in the same order.
sed -n 's/^## \([^ ]*\) - .*/\1/p' "$repo/CHANGELOG.md" >"$scratch/versions.md"
[ "$(head -n1 "$scratch/versions.md")" = "$version" ] ||
    fail "CHANGELOG.md's newest release is '$(head -n1 "$scratch/versions.md")', not the package's $version"
zcat "$root/usr/share/doc/tethrix/changelog.gz" >"$scratch/changelog"
dpkg-parsechangelog -l "$scratch/changelog" --all -S Version >"$scratch/versions.debian" ||
    fail "dpkg-parsechangelog cannot read the packaged changelog"
diff -u "$scratch/versions.md" "$scratch/versions.debian" >&2 ||
    fail "the Debian changelog's releases differ from CHANGELOG.md's (- CHANGELOG.md, + changelog.gz)"
xmllint --xpath '/component/releases/release/@version' "$metainfo" |
    grep -o 'version="[^"]*"' | sed 's/^version="//; s/"$//' >"$scratch/versions.metainfo"
diff -u "$scratch/versions.md" "$scratch/versions.metainfo" >&2 ||
    fail "the metadata's releases differ from CHANGELOG.md's (- CHANGELOG.md, + metainfo)"
man_page="$root/usr/share/man/man6/tethrix.6.gz"
replay_man_page="$root/usr/share/man/man6/tethrix-replay.6.gz"
for page in "$man_page" "$replay_man_page"; do
    man_version=$(zcat "$page" | sed -n 's/^\.TH TETHRIX[-A-Z]* 6 "[^"]*" "Tethrix \([^"]*\)".*/\1/p')
    [ "$man_version" = "$version" ] || fail "the manual page ${page##*/} states version '$man_version', not $version"
done

# --- Copyright: Debian's machine-readable form, with LICENSE's holder and text ------
copyright="$root/usr/share/doc/tethrix/copyright"
[ "$(head -n1 "$copyright")" = "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ] ||
    fail "the copyright file is not in the machine-readable format"
# The paragraph for all files, and the text of its licence as LICENSE has it.
sed -n '/^Files: \*$/,/^$/p' "$copyright" >"$scratch/files-paragraph"
grep -qx 'License: Expat' "$scratch/files-paragraph" || fail "the copyright file gives no 'Files: *' the Expat (MIT) licence"
holder=$(sed -n 's/^Copyright (c) //p' "$repo/LICENSE")
grep -qxF "Copyright: $holder" "$scratch/files-paragraph" || fail "the copyright file does not name LICENSE's holder '$holder'"
sed '1,/^License: Expat$/d; s/^ //; s/^\.$//' "$scratch/files-paragraph" | sed '${/^$/d}' >"$scratch/license.packaged"
sed -n '/^Permission is hereby granted/,$p' "$repo/LICENSE" >"$scratch/license.repo"
diff -u "$scratch/license.repo" "$scratch/license.packaged" >&2 ||
    fail "the copyright file's licence text differs from LICENSE (- LICENSE, + copyright)"

# --- Manual page: what lintian runs, without a single warning ------------------------
for page in "$man_page" "$replay_man_page"; do
    name=${page##*/}
    man_warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
    [ -z "$man_warnings" ] || fail "man warns about the manual page $name:
$man_warnings"
    MANWIDTH=80 man -l "$page" >"$scratch/manual.txt" 2>/dev/null
    sections="NAME SYNOPSIS DESCRIPTION ENVIRONMENT FILES EXIT_STATUS"
    [ "$page" = "$man_page" ] && sections="$sections OPTIONS KEYS"
    for section in $sections; do
        grep -qx "${section/_/ }" "$scratch/manual.txt" || fail "the manual page $name has no ${section/_/ } section"
    done
    # Every installed path the manual names exists in the package.
    grep -o '/usr/[^ ,;)]*' "$scratch/manual.txt" | sed 's/[.]$//' | sort -u >"$scratch/manual-paths"
    [ -s "$scratch/manual-paths" ] || fail "the manual page $name names no installed file"
    while read -r path; do
        [ -e "$root$path" ] || [ "$path" = /usr ] || fail "the manual page $name names $path, which the package lacks"
    done <"$scratch/manual-paths"
done

# --- AppStream metadata ----------------------------------------------------------------
appstreamcli validate --no-net "$metainfo" >"$scratch/appstream.log" 2>&1 || {
    cat "$scratch/appstream.log" >&2
    fail "appstreamcli rejects the metadata"
}
[ "$(xmllint --xpath 'string(/component/launchable[@type="desktop-id"])' "$metainfo")" = "$app_id.desktop" ] ||
    fail "the metadata does not launch its own desktop entry $app_id.desktop"
[ "$(xmllint --xpath 'string(/component/url[@type="homepage"])' "$metainfo")" = "$homepage" ] ||
    fail "the metadata's homepage differs from the package's $homepage"
[ "$(xmllint --xpath 'string(/component/project_license)' "$metainfo")" = MIT ] || fail "the metadata's licence is not MIT"
# The screenshots are the README's pictures, at the project's address.
grep -o '!\[[^]]*\](docs/[^)]*)' "$repo/README.md" | sed 's/.*(\(.*\))/\1/' | head -n2 >"$scratch/shots.readme"
xmllint --xpath '//screenshot/image/text()' "$metainfo" | sed 's/^[[:space:]]*//; /^$/d' >"$scratch/shots.urls"
sed "s|^$homepage/raw/main/||" "$scratch/shots.urls" >"$scratch/shots.metainfo"
diff -u "$scratch/shots.readme" "$scratch/shots.metainfo" >&2 ||
    fail "the screenshots are not the README's two pictures under $homepage/raw/main/ (- README, + metainfo)"
while read -r shot; do [ -f "$repo/$shot" ] || fail "screenshot $shot is not in the repository"; done <"$scratch/shots.readme"

# --- Desktop entry ---------------------------------------------------------------
entry="$root/usr/share/applications/$app_id.desktop"
desktop-file-validate "$entry" || fail "desktop-file-validate rejects $app_id.desktop"
exec_line=$(sed -n 's/^Exec=//p' "$entry")
[ "${exec_line%% *}" = tethrix ] || fail "Exec= runs '${exec_line%% *}', not the installed launcher tethrix"
[ "$(sed -n 's/^Icon=//p' "$entry")" = tethrix ] || fail "Icon= does not name the installed icon tethrix"

# --- Launcher, with stand-in programs ----------------------------------------------
# A copy of the tree whose programs report their name, working directory and
# arguments and exit with status 7; each command reached directly, through an
# absolute symlink, and through a relative symlink found on PATH, from an
# unrelated directory, must start the program of its own name.
copy="$scratch/launcher copy"
cp -a "$root" "$copy"
for program in tethrix tethrix-replay; do
    cat >"$copy/usr/lib/games/tethrix/$program" <<'STAND_IN'
#!/bin/sh
echo "${0##*/}"
pwd -P
printf 'started in %s\n' "$TETHRIX_START_DIRECTORY"
for a in "$@"; do printf '[%s]\n' "$a"; done
exit 7
STAND_IN
done
mkdir -p "$scratch/links dir" "$scratch/elsewhere"
for program in tethrix tethrix-replay; do
    ln -sfn "$copy/usr/games/$program" "$scratch/links dir/absolute"
    ln -sfn "../launcher copy/usr/games/$program" "$scratch/links dir/$program"
    expected="$program
$copy/usr/share/games/tethrix
started in $scratch/elsewhere
[two words]
[]
[\$HOME]
[*]
[-x]"
    for how in direct absolute-link relative-link-on-path; do
        status=0
        case "$how" in
            direct) output=$(cd "$scratch/elsewhere" && "$copy/usr/games/$program" "two words" "" '$HOME' '*' -x) || status=$? ;;
            absolute-link) output=$(cd "$scratch/elsewhere" && "$scratch/links dir/absolute" "two words" "" '$HOME' '*' -x) || status=$? ;;
            relative-link-on-path) output=$(cd "$scratch/elsewhere" && PATH="$scratch/links dir:$PATH" "$program" "two words" "" '$HOME' '*' -x) || status=$? ;;
        esac
        [ "$status" = 7 ] || fail "launcher $program ($how) gave exit status $status, the program's was 7"
        [ "$output" = "$expected" ] || fail "launcher $program ($how): the program saw
$output
instead of
$expected"
    done
done

# --- The installed tethrix-replay: a tape named relative to where it is started -----
# The README's command, "tethrix-replay run.tape", in a directory of the
# user's: the committed jump tape must replay to its golden output. The
# goldens are made with the substitute pictures and sounds, the installed
# program loads the real ones, whose sizes enter the state's hash: every line
# but the hashes must be the golden's, and the run must load every file.
tape_dir="$scratch/my tapes"
mkdir -p "$tape_dir"
cp "$repo/tests/replays/jump.tape" "$tape_dir/run.tape"
replay_root=$root
if [ -n "${TETHRIX_EMULATOR:-}" ]; then
    # A copy of the tree whose two programs are run by the emulator in their
    # own place; the emulated start of the game below uses it too.
    emulated="$scratch/emulated copy"
    cp -a "$root" "$emulated"
    program_dir="$emulated/usr/lib/games/tethrix"
    for program in tethrix tethrix-replay; do
        mv "$program_dir/$program" "$program_dir/$program.$arch"
        printf '#!/bin/sh\nexec %s "$0.%s" "$@"\n' "$TETHRIX_EMULATOR" "$arch" >"$program_dir/$program"
        chmod 755 "$program_dir/$program"
    done
    replay_root=$emulated
fi
status=0
(cd "$tape_dir" && PATH="$replay_root/usr/games:$PATH" tethrix-replay run.tape) \
    >"$scratch/replay.out" 2>"$scratch/replay.err" || status=$?
without_hashes() { sed 's/ hash [0-9a-f]*$//' "$1"; }
if [ "$status" != 0 ] || [ -s "$scratch/replay.err" ] ||
    ! diff -u <(without_hashes "$repo/tests/replays/jump.golden") <(without_hashes "$scratch/replay.out") \
        >"$scratch/replay.diff"; then
    cat "$scratch/replay.err" >&2
    head -n 20 "$scratch/replay.diff" >&2
    fail "the installed tethrix-replay did not replay run.tape as its golden (status $status)"
fi

# --- The real game, from the desktop entry's command, in an unrelated directory ------
run_dir="$scratch/some other dir"
mkdir -p "$run_dir"
[ ! -e "$run_dir/data" ] || fail "the run directory must not hold data/"

# Under an emulator: the packaged program, run by the emulator in its own
# place, must load its libraries and start up to the display, which the dummy
# video driver refuses: the start-up lines, then status 1 with a line saying so.
if [ -n "${TETHRIX_EMULATOR:-}" ]; then
    status=0
    (cd "$run_dir" && PATH="$emulated/usr/games:$PATH" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
        DBUS_SESSION_BUS_ADDRESS=disabled: timeout 60 "${exec_line%% *}") \
        >"$scratch/stdout" 2>"$scratch/stderr" || status=$?
    if [ "$status" != 1 ] || ! grep -qx "u8 :1" "$scratch/stdout" || [ ! -s "$scratch/stderr" ]; then
        echo "--- stdout" >&2; cat "$scratch/stdout" >&2
        echo "--- stderr" >&2; cat "$scratch/stderr" >&2
        fail "the emulated program did not start up to the display (status $status, expected 1)"
    fi
    echo "package-test: $arch program starts under '$TETHRIX_EMULATOR'; the window test needs a native machine"
    echo "package-test: $arch package passes"
    exit 0
fi
read -r -a entry_command <<<"$exec_line"
if ! "$with_xvfb" "$self" --play "$root/usr/games" "$run_dir" "$scratch" "${entry_command[@]}"; then
    echo "--- stdout" >&2; cat "$scratch/stdout" >&2 || true
    echo "--- stderr" >&2; cat "$scratch/stderr" >&2 || true
    fail "$(cat "$scratch/play-error" 2>/dev/null || echo "the run under Xvfb failed")"
fi
status=$(cat "$scratch/status")
if grep -E "Failed to load (image|audio)" "$scratch/stderr" >&2; then
    fail "the installed game could not load all of its data"
fi
grep -qx "u8 :1" "$scratch/stdout" || fail "the game's start-up lines are missing from its output"
if [ "$status" != 0 ]; then
    cat "$scratch/stderr" >&2
    fail "the game ended with status $status after Escape, not 0"
fi
echo "package-test: $arch package passes"
