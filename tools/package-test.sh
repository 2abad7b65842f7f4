#!/usr/bin/env bash
# Builds the Debian package of one build directory (cpack -G DEB in it) and
# checks it the way a user meets it: the control fields, the exact file list
# with owners and modes, the desktop entry, the launcher (working directory,
# arguments and exit status, through symlinks and paths with spaces), and
# finally the real game started through the launcher from an unrelated
# directory under Xvfb: every image and sound must load, and Escape must end
# it with status 0. Registered as CTest test package_deb (label package) by
# packaging/CMakeLists.txt; also run by hand.
# Usage: tools/package-test.sh BUILD_DIR
set -euo pipefail

# Time limits, in seconds, for the game under Xvfb.
window_timeout=60
exit_timeout=30

fail() { echo "package-test: FAIL: $*" >&2; exit 1; }

# --- Inside the display: start the game, wait for its window, press Escape. ---
# Called as: package-test.sh --play LAUNCHER RUN_DIR OUT_DIR
if [ "${1:-}" = "--play" ]; then
    launcher=$2 run_dir=$3 out=$4
    cd "$run_dir"
    SDL_AUDIODRIVER=dummy "$launcher" >"$out/stdout" 2>"$out/stderr" &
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

# The architecture the program was built for, from its ELF header:
# class (byte 4) 1 = 32-bit, 2 = 64-bit; machine (bytes 18-19) 3 = i386, 62 = x86-64.
program="$root/usr/lib/tethrix/tethrix"
[ -f "$program" ] || fail "no usr/lib/tethrix/tethrix in the package"
elf_class=$(od -An -tu1 -j4 -N1 "$program" | tr -d ' ')
elf_machine=$(od -An -tu2 -j18 -N2 "$program" | tr -d ' ')
case "$elf_class/$elf_machine" in
    1/3) arch=i386 ;;
    2/62) arch=amd64 ;;
    *) fail "the program is no i386 or x86-64 executable (ELF class $elf_class, machine $elf_machine)" ;;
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

# --- Files: exactly the layout, owned by root, with sane modes ------------------
icon_sizes=()
for icon in "$repo"/packaging/icons/tethrix-*.png; do
    [ -f "$icon" ] || continue
    size=${icon##*/tethrix-}
    size=${size%.png}
    [[ $size =~ ^[0-9]+$ ]] && icon_sizes+=("$size")
done
[ ${#icon_sizes[@]} -gt 0 ] || fail "packaging/icons holds no tethrix-<size>.png"
data_files="planet.png tile_01.png heart.png heart_container.png walker.png pickup_heart.wav jump.wav"
{
    echo usr/bin/tethrix
    echo usr/lib/tethrix/tethrix
    for f in $data_files; do echo "usr/share/tethrix/data/$f"; done
    echo usr/share/applications/tethrix.desktop
    for s in "${icon_sizes[@]}"; do echo "usr/share/icons/hicolor/${s}x${s}/apps/tethrix.png"; done
    echo usr/share/doc/tethrix/README.md
} | LC_ALL=C sort >"$scratch/expected-files"
(cd "$root" && find . ! -type d | sed 's|^\./||' | LC_ALL=C sort) >"$scratch/packaged-files"
if ! diff -u "$scratch/expected-files" "$scratch/packaged-files" >&2; then
    fail "the package's files differ from the install layout (- expected, + packaged)"
fi

dpkg-deb -c "$deb" | awk '$2 != "root/root" { print; bad = 1 } END { exit bad }' >&2 ||
    fail "files not owned by root/root in the archive"

for f in usr/bin/tethrix usr/lib/tethrix/tethrix; do
    [ "$(stat -c %a "$root/$f")" = 755 ] || fail "$f has mode $(stat -c %a "$root/$f"), not 755"
done
while read -r f; do
    case "$f" in usr/bin/tethrix | usr/lib/tethrix/tethrix) continue ;; esac
    [ "$(stat -c %a "$root/$f")" = 644 ] || fail "$f has mode $(stat -c %a "$root/$f"), not 644"
done <"$scratch/expected-files"

for f in $data_files; do
    cmp -s "$repo/data/$f" "$root/usr/share/tethrix/data/$f" || fail "data/$f differs from the packaged copy"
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

# --- Desktop entry ---------------------------------------------------------------
entry="$root/usr/share/applications/tethrix.desktop"
desktop-file-validate "$entry" || fail "desktop-file-validate rejects tethrix.desktop"
exec_line=$(sed -n 's/^Exec=//p' "$entry")
[ "${exec_line%% *}" = tethrix ] || fail "Exec= runs '${exec_line%% *}', not the installed launcher tethrix"
[ "$(sed -n 's/^Icon=//p' "$entry")" = tethrix ] || fail "Icon= does not name the installed icon tethrix"

# --- Launcher, with a stand-in program ---------------------------------------------
# A copy of the tree whose program reports its working directory and arguments
# and exits with status 7; reached directly, through an absolute symlink, and
# through a relative symlink found on PATH, from an unrelated directory.
copy="$scratch/launcher copy"
cp -a "$root" "$copy"
cat >"$copy/usr/lib/tethrix/tethrix" <<'EOF'
#!/bin/sh
pwd -P
for a in "$@"; do printf '[%s]\n' "$a"; done
exit 7
EOF
mkdir -p "$scratch/links dir" "$scratch/elsewhere"
ln -s "$copy/usr/bin/tethrix" "$scratch/links dir/absolute"
ln -s "../launcher copy/usr/bin/tethrix" "$scratch/links dir/tethrix"
expected="$copy/usr/share/tethrix
[two words]
[]
[\$HOME]
[*]
[-x]"
for how in direct absolute-link relative-link-on-path; do
    status=0
    case "$how" in
        direct) output=$(cd "$scratch/elsewhere" && "$copy/usr/bin/tethrix" "two words" "" '$HOME' '*' -x) || status=$? ;;
        absolute-link) output=$(cd "$scratch/elsewhere" && "$scratch/links dir/absolute" "two words" "" '$HOME' '*' -x) || status=$? ;;
        relative-link-on-path) output=$(cd "$scratch/elsewhere" && PATH="$scratch/links dir:$PATH" tethrix "two words" "" '$HOME' '*' -x) || status=$? ;;
    esac
    [ "$status" = 7 ] || fail "launcher ($how) gave exit status $status, the program's was 7"
    [ "$output" = "$expected" ] || fail "launcher ($how): the program saw
$output
instead of
$expected"
done

# --- The real game, through the launcher, from an unrelated directory ----------------
run_dir="$scratch/some other dir"
mkdir -p "$run_dir"
[ ! -e "$run_dir/data" ] || fail "the run directory must not hold data/"
if ! "$with_xvfb" "$self" --play "$root/usr/bin/tethrix" "$run_dir" "$scratch"; then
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
