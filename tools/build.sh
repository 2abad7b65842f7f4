#!/usr/bin/env bash
# Configures and builds Tethrix in build/x86_64, build/i386, build/arm64
# (cross-compiled; its programs run under qemu-aarch64) and/or build/windows
# (cross-compiled with mingw-w64 against SDL2 of tools/windows-sdl2.sh; its
# programs run under wine, in the prefix build/windows-wine), each from its
# preset in CMakePresets.json. Later runs only rebuild what changed. All
# builds treat warnings as errors, as CI does, so that tools/run.sh and
# tools/test.sh share one configuration.
# Usage: tools/build.sh [x86_64|i386|arm64|windows|all] [TARGET...]
#   default: x86_64, every target; all is the four. TETHRIX_JOBS sets the parallelism
#   (default: the number of cores). TETHRIX_BUILD_TESTING=ON|OFF sets CMake's
#   BUILD_TESTING (the tests and what they need); unset, a tree keeps what it
#   was configured with, and a new tree has the tests.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

which=${1:-x86_64}
[ $# -gt 0 ] && shift
jobs=${TETHRIX_JOBS:-$(nproc)}

# The wine prefix of the Windows build's programs, made once (wine's first
# start takes about half a minute); the tests and launchers all use it.
make_wine_prefix() {
    local prefix=$root/build/windows-wine
    [ -f "$prefix/system.reg" ] && return 0
    echo "== making the wine prefix $prefix"
    mkdir -p build
    WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" \
        wineboot --init >"$prefix.log" 2>&1 || { cat "$prefix.log" >&2; return 1; }
    # wineboot returns before the prefix is written out; the server's end is.
    WINEPREFIX=$prefix wineserver --wait
}

# Each build is a configure preset of CMakePresets.json (the toolchain
# file, warnings as errors, compile_commands.json, and for x86-64 the other
# builds' directories, which its determinism tests compare with it).
build_one() {
    local arch=$1
    shift
    local dir=build/$arch
    local options=()
    if [ "$arch" = windows ]; then
        TETHRIX_JOBS=$jobs tools/windows-sdl2.sh
        make_wine_prefix
    fi
    if [ -n "${TETHRIX_BUILD_TESTING:-}" ]; then
        options+=(-DBUILD_TESTING="$TETHRIX_BUILD_TESTING")
    fi
    # Configuring an existing directory again takes a moment and keeps its
    # options as the preset sets them.
    mkdir -p build
    echo "== configuring $dir"
    cmake --preset "$arch" "${options[@]}" >"$dir.configure.log" 2>&1 ||
        { cat "$dir.configure.log" >&2; return 1; }
    echo "== building $dir"
    local targets=()
    for t in "$@"; do targets+=(--target "$t"); done
    cmake --build --preset "$arch" -j"$jobs" "${targets[@]}"
}

case "$which" in
x86_64 | i386 | arm64 | windows) build_one "$which" "$@" ;;
all)
    build_one x86_64 "$@"
    build_one i386 "$@"
    build_one arm64 "$@"
    build_one windows "$@"
    ;;
*)
    echo "usage: tools/build.sh [x86_64|i386|arm64|windows|all] [TARGET...]" >&2
    exit 2
    ;;
esac
