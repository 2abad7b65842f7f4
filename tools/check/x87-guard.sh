#!/usr/bin/env bash
# Proves that the build comparison would catch an i386 build whose floating
# point differs: configures the i386 build with x87 arithmetic
# (cmake/i386-x87-linux.cmake) in its own directory, builds only its
# tethrix-replay, and expects tools/check/compare-builds.sh to find a difference
# against the x86-64 build on tests/replays/stand.script. With x87 the first
# frame already differs: its render commands are computed in 80-bit
# registers, so the frame's hash changes while the positions printed still
# agree. The simulation parts soon after: in
# tests/replays/long/random-1000.script the box's height first differs at
# frame 93 (y 2.09910011 on x86-64, 2.09909987 with x87).
# Usage: tools/check/x87-guard.sh X64_BUILD_DIR [X87_BUILD_DIR]
#   X87_BUILD_DIR defaults to build/i386-x87. TETHRIX_JOBS sets the build's
#   parallelism (default 8).
# Exit status: 0 when the comparison fails as it must, 1 when it does not
# (the guard is blind) or the x87 build cannot be made, 2 on a usage error.
set -uo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
cd "$root"

if [ $# -lt 1 ] || [ $# -gt 2 ]; then
    echo "usage: tools/check/x87-guard.sh X64_BUILD_DIR [X87_BUILD_DIR]" >&2
    exit 2
fi
x64_dir=$1
x87_dir=${2:-build/i386-x87}
jobs=${TETHRIX_JOBS:-8}
script=tests/replays/stand.script

if [ ! -f "$x87_dir/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$x87_dir" -DTETHRIX_WERROR=ON \
        -DCMAKE_TOOLCHAIN_FILE="$root/cmake/i386-x87-linux.cmake" >/dev/null || {
        echo "x87-guard: cannot configure $x87_dir" >&2
        exit 1
    }
fi
cmake --build "$x87_dir" --target tethrix-replay -j"$jobs" >/dev/null || {
    echo "x87-guard: cannot build tethrix-replay in $x87_dir" >&2
    exit 1
}

tools/check/compare-builds.sh "$x64_dir" "$x87_dir" "$script"
status=$?
case $status in
1)
    echo "x87-guard: the comparison tells the x87 build apart, as it must"
    exit 0
    ;;
0)
    echo "x87-guard: the x87 build gives the same output: the comparison cannot see" >&2
    echo "  a change of floating-point arithmetic (is $x87_dir really built with -mfpmath=387?)" >&2
    exit 1
    ;;
*)
    echo "x87-guard: the comparison could not run (status $status)" >&2
    exit 1
    ;;
esac
