#!/usr/bin/env bash
# Proves that the build comparison would catch a build whose floating point
# differs: configures a guard build in its own directory, builds only its
# tethrix-replay, and expects tools/check/compare-builds.sh to find a difference
# against the x86-64 build on tests/replays/stand.tape. Two kinds:
#   x87  i386 with x87 arithmetic (tools/cmake/i386-x87-linux.cmake), which keeps
#        intermediates in 80-bit registers and rounds them to float32 only
#        when they are stored; default directory build/i386-x87
#   fma  arm64 with fused multiply-adds allowed (tools/cmake/aarch64-fma-linux.cmake,
#        GCC's default there), which round once where float32 code rounds
#        twice; its driver runs under qemu-aarch64; default build/arm64-fma
# With either, the first frame already differs: its render commands are
# computed differently, so the frame's hash changes while the positions
# printed still agree. The simulation parts soon after: in
# tests/replays/long/random-1000.tape the box's height first differs at
# frame 93 (y 2.09910011 on x86-64, 2.09909987 with x87 and with fma).
# Usage: tools/check/float-guard.sh x87|fma X64_BUILD_DIR [GUARD_BUILD_DIR]
#   TETHRIX_JOBS sets the build's parallelism (default 8).
# Exit status: 0 when the comparison fails as it must, 1 when it does not
# (the guard is blind) or the guard build cannot be made, 2 on a usage error.
set -uo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
cd "$root" || exit 1

usage() {
    echo "usage: tools/check/float-guard.sh x87|fma X64_BUILD_DIR [GUARD_BUILD_DIR]" >&2
    exit 2
}
[ $# -ge 2 ] && [ $# -le 3 ] || usage
kind=$1
x64_dir=$2
case "$kind" in
x87)
    toolchain=tools/cmake/i386-x87-linux.cmake
    default_dir=build/i386-x87
    what="an i386 build with -mfpmath=387"
    ;;
fma)
    toolchain=tools/cmake/aarch64-fma-linux.cmake
    default_dir=build/arm64-fma
    what="an arm64 build with -ffp-contract=fast"
    ;;
*) usage ;;
esac
guard_dir=${3:-$default_dir}
jobs=${TETHRIX_JOBS:-8}
tape=tests/replays/stand.tape
name="float-guard $kind"

if [ ! -f "$guard_dir/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$guard_dir" -DTETHRIX_WERROR=ON \
        -DCMAKE_TOOLCHAIN_FILE="$root/$toolchain" >/dev/null || {
        echo "$name: cannot configure $guard_dir" >&2
        exit 1
    }
fi
cmake --build "$guard_dir" --target tethrix-replay -j"$jobs" >/dev/null || {
    echo "$name: cannot build tethrix-replay in $guard_dir" >&2
    exit 1
}

tools/check/compare-builds.sh "$x64_dir" "$guard_dir" "$tape"
status=$?
case $status in
1)
    echo "$name: the comparison tells $what apart, as it must"
    exit 0
    ;;
0)
    echo "$name: $what gives the same output: the comparison cannot see" >&2
    echo "  a change of floating-point arithmetic (is $guard_dir really built from $toolchain?)" >&2
    exit 1
    ;;
*)
    echo "$name: the comparison could not run (status $status)" >&2
    exit 1
    ;;
esac
