#!/usr/bin/env bash
# CTest driver of the build comparisons: runs tapes through the
# x86-64 build's tethrix-replay and another build's (i386; arm64, whose driver
# runs under qemu-aarch64; the browser build's, run by Node; or the Windows
# build's, run by wine) with
# tools/check/compare-builds.sh.
# Usage:
#   tests/determinism/compare-replays.sh X64_DIR OTHER_DIR committed
#       every tape committed in tests/replays/ and tests/replays/long/,
#       and the tapes of tests/replays/tapes/, recorded by the games of
#       several builds (the desktop on Linux and on Windows, the page)
#   tests/determinism/compare-replays.sh X64_DIR OTHER_DIR generated [--climb] SEED|today FRAMES
#       a fresh tape from X64_DIR's tethrix-make-tapes; "today" takes the
#       seed from the date (YYYYMMDD, UTC), so that every day tries a tape
#       that is in no repository. The seed and the command that makes the
#       tape again are printed; a failing tape is kept in X64_DIR.
# An OTHER_DIR of "none" (or empty) skips the test (exit status 77) with the line to add to
# the x86-64 configuration.
set -uo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
SKIPPED=77

if [ $# -lt 3 ]; then
    echo "usage: compare-replays.sh X64_DIR OTHER_DIR committed | generated [--climb] SEED|today FRAMES" >&2
    exit 2
fi
x64_dir=$1
other_dir=$2
what=$3
shift 3

if [ -z "$other_dir" ] || [ "$other_dir" = none ]; then
    echo "skipped: no other build to compare with; configure this build with"
    echo "  -DTETHRIX_I386_BUILD_DIR=/path/to/the/i386/build (of the same source tree)"
    echo "  or -DTETHRIX_ARM64_BUILD_DIR=/path/to/the/arm64/build"
    echo "  or -DTETHRIX_WASM_BUILD_DIR=/path/to/the/browser/build (tools/web.sh build)"
    echo "  or -DTETHRIX_WINDOWS_BUILD_DIR=/path/to/the/windows/build"
    exit $SKIPPED
fi
driver=$other_dir/tethrix-replay
# The Windows build's program (run through its launcher in run/).
[ -f "$driver.exe" ] && driver=$driver.exe
if [ ! -x "$driver" ]; then
    echo "no tethrix-replay in the build '$other_dir': build it first" >&2
    echo "  (cmake --build $other_dir --target tethrix-replay)" >&2
    exit 1
fi
# Comparing a build with itself proves nothing: the other one must be a
# 32-bit program, an arm64 one, the browser build's module or a Windows
# program (ELF class, byte 4: 1 is 32-bit; machine, bytes 18-19: 183 is
# arm64; a Windows program starts with "MZ").
elf_class=$(od -An -tu1 -j4 -N1 "$driver" | tr -d ' ')
elf_machine=$(od -An -tu2 -j18 -N2 "$driver" | tr -d ' ')
if [ "$elf_class" != 1 ] && [ "$elf_machine" != 183 ] && [ ! -f "$driver.js" ] &&
    [ "$(head -c 2 "$driver")" != MZ ]; then
    echo "'$driver' is neither a 32-bit nor an arm64 program nor a WebAssembly module's launcher" >&2
    echo "nor a Windows program: the other build must be the i386, the arm64, the browser or the" >&2
    echo "Windows build" >&2
    exit 1
fi

case "$what" in
committed)
    exec "$root/tools/check/compare-builds.sh" "$x64_dir" "$other_dir" "$root"/tests/replays/*.tape \
        "$root"/tests/replays/long/*.tape "$root"/tests/replays/tapes/*.tape
    ;;
generated)
    climb=()
    if [ "${1:-}" = --climb ]; then
        climb=(--climb)
        shift
    fi
    if [ $# -ne 2 ]; then
        echo "usage: compare-replays.sh X64_DIR OTHER_DIR generated [--climb] SEED|today FRAMES" >&2
        exit 2
    fi
    seed=$1
    frames=$2
    [ "$seed" = today ] && seed=$(date -u +%Y%m%d)
    name="tethrix-make-tapes ${climb[*]:+${climb[*]} }$seed $frames"
    echo "seed $seed: the tape is: $name"
    tape=$(mktemp "${TMPDIR:-/tmp}/tethrix-replay-tape.XXXXXX") || exit 2
    trap 'rm -f "$tape"' EXIT
    if ! "$x64_dir/tools/programs/make_tapes/tethrix-make-tapes" "${climb[@]}" "$seed" "$frames" >"$tape"; then
        echo "tethrix-make-tapes failed" >&2
        exit 1
    fi
    "$root/tools/check/compare-builds.sh" "$x64_dir" "$other_dir" "$tape"
    status=$?
    if [ $status -ne 0 ]; then
        kept="$x64_dir/determinism-$(basename "$other_dir")-${climb:+climb-}$seed-$frames.tape"
        cp "$tape" "$kept" && echo "the tape is kept in $kept"
    fi
    exit $status
    ;;
*)
    echo "compare-replays.sh: unknown kind '$what' (committed or generated)" >&2
    exit 2
    ;;
esac
