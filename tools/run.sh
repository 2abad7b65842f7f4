#!/usr/bin/env bash
# Installs what playing needs, configures and builds the x86-64 game (the
# program alone), and starts it from the repository root, where it finds data/.
# A new build tree is configured without the tests, whose packages playing
# does not install; an existing one keeps what it has. Options go to the
# game; relative tape names are taken from where this script was started.
# Usage: tools/run.sh [OPTION]...   (tethrix --help lists them)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
TETHRIX_START_DIRECTORY=$PWD
export TETHRIX_START_DIRECTORY
cd "$root"

tools/setup.sh run
[ -f build/x86_64/CMakeCache.txt ] || export TETHRIX_BUILD_TESTING=OFF
tools/build.sh x86_64 tethrix
exec build/x86_64/tethrix "$@"
