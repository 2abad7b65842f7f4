#!/usr/bin/env bash
# Compiles one-line probes with the include paths of each library's own
# sources and checks which includes they reach: each library's allowed
# include must compile, every include that crosses a boundary must not.
# A crossing include that compiles fails the test (the boundary is open
# again); an allowed one that does not compile fails it too (the probe would
# prove nothing).
# usage: include-boundaries.sh FLAGS_DIR COMPILER [COMPILER FLAGS...]
#   FLAGS_DIR holds LIBRARY.flags, one include option a line, for each library.
set -u
flags_dir=$1
shift
compiler=("$@")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# library|allowed or crossing|the include line
cases=(
    'api|allowed|#include "api/platform_api.h"'
    'api|crossing|#include "render/renderer.h"'
    'api|crossing|#include "services/loaders.h"'
    'services|allowed|#include "services/loaders.h"'
    'services|crossing|#include "shells/desktop/shell_loop.h"'
    'services|crossing|#include <SDL2/SDL.h>'
    'services|crossing|#include <SDL2/SDL_keycode.h>'
    'audio|allowed|#include "audio/mixer.h"'
    'audio|crossing|#include "shells/desktop/shell_loop.h"'
    'audio|crossing|#include "game/game_state.h"'
    'audio|crossing|#include <SDL2/SDL_audio.h>'
    'font|allowed|#include "render/segment_font.h"'
    'font|crossing|#include "game/game.h"'
    'render|allowed|#include "render/renderer.h"'
    'render|crossing|#include "shells/desktop/shell_loop.h"'
    'render|crossing|#include "game/game_state.h"'
    'game|allowed|#include "game/game.h"'
    'game|allowed|#include "render/segment_font.h"'
    'game|crossing|#include "shells/desktop/shell_loop.h"'
    'game|crossing|#include "shells/desktop/shell_startup.h"'
    'game|crossing|#include "services/loaders.h"'
    'game|crossing|#include "audio/mixer.h"'
    'game|crossing|#include <SDL2/SDL.h>'
    'game|crossing|#include <SDL2/SDL_keycode.h>'
    'game|crossing|#include <GL/gl.h>'
    'game|crossing|#include <GLES2/gl2.h>'
)

failed=0
for entry in "${cases[@]}"; do
    IFS='|' read -r library kind line <<<"$entry"
    printf '%s\nint probe;\n' "$line" >"$work/probe.cpp"
    if "${compiler[@]}" -fsyntax-only @"$flags_dir/$library.flags" "$work/probe.cpp" \
        >"$work/log" 2>&1; then
        compiled=yes
    else
        compiled=no
    fi
    if [ "$kind" = allowed ] && [ "$compiled" = no ]; then
        echo "FAIL $library: '$line' should compile:"
        cat "$work/log"
        failed=1
    elif [ "$kind" = crossing ] && [ "$compiled" = yes ]; then
        echo "FAIL $library: '$line' crosses a boundary and compiled"
        failed=1
    else
        echo "ok   $library: $kind '$line' $(grep -m1 -o "error: .*" "$work/log")"
    fi
done
exit "$failed"
