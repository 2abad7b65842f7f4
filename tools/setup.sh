#!/usr/bin/env bash
# Installs the Debian packages that Tethrix needs for one purpose:
#   run   building and playing the x86-64 game (what tools/run.sh needs)
#   test  everything the test command needs: the run packages, the i386 and
#         arm64 builds, the headless and browser tests, the sanitizers and
#         fuzzing, and packaging
# Quick when everything is already there: it asks dpkg first and calls
# apt-get only for what is missing. Foreign architectures are added only for
# the test purpose.
# Usage: tools/setup.sh run|test
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# Building and playing the x86-64 game (a GL driver included: a bare machine
# has none).
run_packages=(
  g++ cmake make pkgconf libsdl2-dev libstb-dev libgl-dev libgl1-mesa-dri
)

# Everything else the test command needs. Each package appears once, here or
# in the run list.
test_packages=(
  # unit tests: GoogleTest's sources, built with each build's flags; benchmarks
  googletest libbenchmark-dev
  # i386 build (the versioned multilib, which the arm64 cross compiler allows)
  g++-12-multilib libsdl2-dev:i386 libgl-dev:i386 libgl1-mesa-dri:i386 libstb-dev:i386
  # arm64 cross build, run under qemu
  crossbuild-essential-arm64 qemu-user
  libsdl2-dev:arm64 libgl-dev:arm64 libstb-dev:arm64 libgl1-mesa-dri:arm64
  # headless tests: a display, keys, screenshots
  xvfb xdotool imagemagick
  # a window manager, for the fullscreen test (without one SDL only pretends)
  openbox
  # sanitizers and fuzzing
  clang-14 libclang-rt-14-dev
  # packaging (CPack reads the program's libraries with file and dpkg-shlibdeps;
  # the package test checks the package with lintian, its metadata with
  # appstreamcli and xmllint, its manual page with man)
  dpkg-dev desktop-file-utils file lintian appstream libxml2-utils man-db
  # browser build and its tests
  emscripten chromium nodejs npm
)
test_architectures=(i386 arm64)

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# A name without an architecture means the machine's own; packages of
# architecture "all" answer only to the bare name. A name that an installed
# package provides counts as installed too: a node.js from outside Debian
# brings its own npm, which Debian's npm package would conflict with.
native=$(dpkg --print-architecture)
installed() {
  local name=$1 status
  case "$name" in *:*) ;; *) status=$(dpkg-query -W -f='${Status}' "$name:$native" 2>/dev/null) ;; esac
  [ -n "${status:-}" ] || status=$(dpkg-query -W -f='${Status}' "$name" 2>/dev/null)
  [ "$status" = "install ok installed" ] && return 0
  case "$name" in *:*) return 1 ;; esac
  dpkg-query -W -f='${Status}|${Provides}\n' 2>/dev/null |
    awk -F'|' -v want="$name" '$1 == "install ok installed" {
        n = split($2, names, /, */)
        for (i = 1; i <= n; i++) { sub(/ .*/, "", names[i]); if (names[i] == want) found = 1 }
      } END { exit !found }'
}

# The node packages of the browser tests, exactly as their lock files name
# them (npm checks each package's hash), again only when a lock file is
# newer than what was installed from it.
install_node_packages() {
  local dir
  for dir in "$root/tests/shells/web"; do
    if [ ! -f "$dir/node_modules/.package-lock.json" ] ||
      [ "$dir/package-lock.json" -nt "$dir/node_modules/.package-lock.json" ]; then
      echo "Installing the node packages of ${dir#"$root"/}"
      npm ci --prefix "$dir" --no-audit --no-fund
    fi
  done
}

purpose=${1:-}
case "$purpose" in
run)
  packages=("${run_packages[@]}")
  architectures=()
  ;;
test)
  packages=("${run_packages[@]}" "${test_packages[@]}")
  architectures=("${test_architectures[@]}")
  ;;
*)
  echo "usage: tools/setup.sh run|test" >&2
  exit 2
  ;;
esac

missing=()
for p in "${packages[@]}"; do
  installed "$p" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  for arch in "${architectures[@]}"; do
    if ! dpkg --print-foreign-architectures | grep -qx "$arch"; then
      as_root dpkg --add-architecture "$arch"
    fi
  done
  as_root apt-get update -q
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

if [ "$purpose" = test ]; then
  install_node_packages
fi
