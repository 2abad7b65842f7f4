#!/usr/bin/env bash
# Takes the README's pictures from the real program: the title screen
# (docs/title.png) and a moment of play with the hook thrown (docs/play.png).
# Builds the x86-64 game first; runs it on a private Xvfb.
# Usage: tools/doc/screenshots.sh
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
cd "$root"

if [ "${1:-}" != "--inside" ]; then
    tools/build.sh x86_64 tethrix
    exec tests/support/with-xvfb.sh bash "$0" --inside
fi

# --- On the private display. ---
set +e
source tests/e2e/lib.sh
e2e_init build/x86_64/tethrix

start_game SDL_AUDIODRIVER=dummy
title_drawn() { ! near "$(pixel "$(screenshot title)" 560 300)" "0 0 0" 8; }
wait_until "the title screen" title_drawn
cp "$E2E_DIR/title.png" docs/title.png

press z
sleep 1
# Run right along the floor (taking the heart there), then throw the hook.
press Right 0.8
sleep 0.5
press x 0.1
sleep 0.25
cp "$(screenshot play)" docs/play.png

press Escape
wait_exit
echo "docs/title.png and docs/play.png taken"
