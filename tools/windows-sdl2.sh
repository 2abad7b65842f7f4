#!/usr/bin/env bash
# SDL2 for the Windows build, cross-built with mingw-w64 from Debian's source
# package of libsdl2 (the version that the Linux builds use), into
# build/windows-sdl2/install: include/, lib/ (import library, sdl2.pc) and
# bin/SDL2.dll. Done once; done again only when the archive's version of the
# source package or the options below change (build/windows-sdl2/install/VERSION). The source
# entry comes from tools/setup.sh test. Called by tools/build.sh windows.
# Usage: tools/windows-sdl2.sh   (TETHRIX_JOBS: the parallelism)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
dir=$root/build/windows-sdl2
prefix=$dir/install
jobs=${TETHRIX_JOBS:-$(nproc)}

version=$(apt-cache showsrc libsdl2 2>/dev/null |
    awk '$1 == "Package:" { take = ($2 == "libsdl2") } take && $1 == "Version:" { print $2; exit }')
if [ -z "$version" ]; then
    echo "windows-sdl2: apt knows no source package libsdl2; run tools/setup.sh test" >&2
    exit 1
fi

# OpenGL for the window and WASAPI for sound (winmm when it fails) are
# Windows' own; controllers through XInput, DirectInput, raw input and
# HIDAPI. The game draws with OpenGL itself and uses no force feedback,
# sensors, power or locale queries, so SDL's 2D renderers (Direct3D 9, 11,
# 12 and its OpenGL ones), haptics, sensors, power, locale and misc
# (URL opening) are left out: a third of the build's time. The test programs
# and the static library are not needed either.
options=(-DCMAKE_BUILD_TYPE=Release -DSDL_SHARED=ON -DSDL_STATIC=OFF -DSDL_TEST=OFF
    -DSDL_OPENGL=ON -DSDL_WASAPI=ON -DSDL_RENDER=OFF -DSDL_RENDER_D3D=OFF -DSDL_VULKAN=OFF
    -DSDL_HAPTIC=OFF -DSDL_SENSOR=OFF -DSDL_POWER=OFF -DSDL_LOCALE=OFF -DSDL_MISC=OFF)
# The stamp of a finished build: the version and the options it was built with.
stamp="$version ${options[*]}"
if [ -f "$prefix/VERSION" ] && [ "$(cat "$prefix/VERSION")" = "$stamp" ] &&
    [ -f "$prefix/bin/SDL2.dll" ]; then
    exit 0
fi

echo "== SDL2 $version for Windows, from Debian's source package"
rm -rf "$dir"
mkdir -p "$dir/source"
(cd "$dir/source" && apt-get source -q "libsdl2=$version") >"$dir.source.log" 2>&1 ||
    { cat "$dir.source.log" >&2; exit 1; }
src=$(find "$dir/source" -mindepth 1 -maxdepth 1 -type d -name 'libsdl2-*' | head -n 1)
[ -n "$src" ] || { echo "windows-sdl2: no unpacked source in $dir/source" >&2; exit 1; }

cmake -S "$src" -B "$dir/build" -DCMAKE_TOOLCHAIN_FILE="$root/tools/cmake/x86_64-w64-mingw32.cmake" \
    -DTETHRIX_WINDOWS_SDL2="$prefix" -DCMAKE_INSTALL_PREFIX="$prefix" "${options[@]}" \
    >"$dir.configure.log" 2>&1 || { cat "$dir.configure.log" >&2; exit 1; }
cmake --build "$dir/build" -j"$jobs" >"$dir.build.log" 2>&1 ||
    { tail -n 50 "$dir.build.log" >&2; exit 1; }
cmake --install "$dir/build" >>"$dir.build.log" 2>&1 || { tail -n 20 "$dir.build.log" >&2; exit 1; }
echo "$stamp" >"$prefix/VERSION"
