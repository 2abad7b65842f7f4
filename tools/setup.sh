#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Tethrix need,
# for x86-64 and for i386. Quick when everything is already there: it asks
# dpkg first and calls apt-get only for what is missing.
# Usage: tools/setup.sh
set -euo pipefail

packages=(
  # build, x86-64
  g++ cmake make pkgconf libsdl2-dev libstb-dev libgl-dev libgtest-dev libbenchmark-dev
  # build, i386 (googletest holds the sources the i386 tests build GoogleTest from)
  g++-multilib googletest libsdl2-dev:i386 libgl-dev:i386 libgl1-mesa-dri:i386 libstb-dev:i386
  # headless tests: a display, keys, screenshots, software OpenGL
  xvfb xdotool imagemagick libgl1-mesa-dri
  # a window manager, for the fullscreen test (without one SDL only pretends)
  openbox
  # sanitizers and fuzzing
  clang-14 libclang-rt-14-dev
  # packaging (CPack reads the program's libraries with file and dpkg-shlibdeps)
  dpkg-dev desktop-file-utils file
)

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# A name without an architecture means the machine's own; packages of
# architecture "all" answer only to the bare name.
native=$(dpkg --print-architecture)
installed() {
  local name=$1 status
  case "$name" in *:*) ;; *) status=$(dpkg-query -W -f='${Status}' "$name:$native" 2>/dev/null) ;; esac
  [ -n "${status:-}" ] || status=$(dpkg-query -W -f='${Status}' "$name" 2>/dev/null)
  [ "$status" = "install ok installed" ]
}

missing=()
for p in "${packages[@]}"; do
  installed "$p" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  as_root dpkg --add-architecture i386
fi
as_root apt-get update -q
as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
