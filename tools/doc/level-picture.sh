#!/usr/bin/env bash
# Draws the README's picture of the whole generated level (docs/level.png)
# with tethrix-level-picture, from the game's own level generator and the
# pictures in data/. Builds the x86-64 tool first. Run it after changing the
# generator or a picture, and commit the new picture.
# Usage: tools/doc/level-picture.sh [OUTPUT]   (default docs/level.png)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
cd "$root"
output=${1:-docs/level.png}

tools/build.sh x86_64 tethrix-level-picture
build/x86_64/tools/programs/level_picture/tethrix-level-picture "$output"
