#!/usr/bin/env bash
# Installs the Debian packages that Tethrix needs for one purpose:
#   run   building and playing the x86-64 game (what tools/run.sh needs)
#   test  everything the test command needs: the run packages, the i386 and
#         arm64 builds, the Windows build (with an entry for Debian's source
#         packages, which SDL2 for Windows is built from: tools/windows-sdl2.sh),
#         the headless and browser tests, the sanitizers and fuzzing, and
#         packaging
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
  # a sound server of the tests' own (null sink) and its recorder, parec
  pulseaudio pulseaudio-utils
  # sanitizers and fuzzing
  clang-14 libclang-rt-14-dev
  # the lint section: the C++ format and the scripts
  clang-format-14 shellcheck
  # packaging (CPack reads the program's libraries with file and dpkg-shlibdeps;
  # the package test checks the package with lintian, its metadata with
  # appstreamcli and xmllint, its manual page with man)
  dpkg-dev desktop-file-utils file lintian appstream libxml2-utils man-db
  # browser build and its tests
  emscripten chromium nodejs npm
  # Windows build (mingw-w64 with posix threads, SDL2 cross-built from
  # Debian's source package), run under wine; its installer and zip; the
  # programs' icon made and their resources listed (icoutils)
  g++-mingw-w64-x86-64-posix wine wine64 nsis zip unzip icoutils
  # RPM package and its checks
  rpm rpmlint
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
  local dirs=("$root/tests/shells/web") dir
  for dir in "${dirs[@]}"; do
    if [ ! -f "$dir/node_modules/.package-lock.json" ] ||
      [ "$dir/package-lock.json" -nt "$dir/node_modules/.package-lock.json" ]; then
      echo "Installing the node packages of ${dir#"$root"/}"
      npm ci --prefix "$dir" --no-audit --no-fund
    fi
  done
}

# Source packages (apt-get source): a deb-src entry beside each of the
# machine's own entries for its release, with the same addresses, suite,
# components and keys, read from its sources files. Nothing is written when
# the archive's sources are known already.
codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
source_entries=/etc/apt/sources.list.d/tethrix-deb-src
add_source_entries() {
  [ -n "$codename" ] || { echo "setup: no release name in /etc/os-release" >&2; return 1; }
  local lists=() stanzas=()
  [ -f /etc/apt/sources.list ] && lists+=(/etc/apt/sources.list)
  for f in /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] && [ "$f" != "$source_entries.list" ] && lists+=("$f")
  done
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] && [ "$f" != "$source_entries.sources" ] && stanzas+=("$f")
  done
  local one_line="" deb822=""
  if [ ${#lists[@]} -gt 0 ]; then
    # "deb [options] URI SUITE COMPONENT..." for this release.
    one_line=$(awk -v suite="$codename" '$1 == "deb" {
        i = 2; if ($i ~ /^\[/) { while ($i !~ /\]$/) i++; i++ }
        if ($(i + 1) == suite) { $1 = "deb-src"; print }
      }' "${lists[@]}")
  fi
  if [ ${#stanzas[@]} -gt 0 ]; then
    # deb822 stanzas of type deb whose suites name this release.
    deb822=$(awk -v suite="$codename" '
      function flush() {
        if (types ~ /(^| )deb( |$)/ && (" " suites " ") ~ (" " suite " ") && uris != "" &&
            enabled != "no") {
          printf "%sTypes: deb-src\nURIs: %s\nSuites: %s\nComponents: %s\n", sep, uris, suite, comps
          if (keys != "") printf "Signed-By: %s\n", keys
          sep = "\n"
        }
        types = uris = suites = comps = keys = enabled = ""
      }
      /^[ \t]*#/ { next }
      /^[ \t]*$/ { flush(); next }
      { key = tolower($1); sub(/:$/, "", key); value = $0; sub(/^[^:]*:[ \t]*/, "", value)
        if (key == "types") types = value; else if (key == "uris") uris = value
        else if (key == "suites") suites = value; else if (key == "components") comps = value
        else if (key == "signed-by") keys = value; else if (key == "enabled") enabled = tolower(value) }
      END { flush() }' "${stanzas[@]}")
  fi
  if [ -z "$one_line" ] && [ -z "$deb822" ]; then
    echo "setup: no apt source for $codename to derive a deb-src entry from" >&2
    return 1
  fi
  echo "Adding deb-src entries for $codename, derived from the machine's apt sources"
  if [ -n "$one_line" ]; then
    printf '%s\n' "$one_line" | as_root tee "$source_entries.list" >/dev/null
  fi
  if [ -n "$deb822" ]; then
    printf '%s\n' "$deb822" | as_root tee "$source_entries.sources" >/dev/null
  fi
  as_root apt-get update -q
}

sources_known() {
  apt-cache showsrc libsdl2 2>/dev/null | grep -q '^Package: libsdl2$'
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
  sources_known || add_source_entries
fi
