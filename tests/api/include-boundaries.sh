#!/usr/bin/env bash
# Compiles one-line probes with the include paths of each library's own
# sources (and of the headless shell's program) and checks which includes
# they reach: each library's allowed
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
    'game|crossing|#include "tape/buttons.h"'
    'tape|allowed|#include "tape/script.h"'
    'tape|allowed|#include "api/input.h"'
    'tape|crossing|#include "harness/services.h"'
    'tape|crossing|#include "game/game_state.h"'
    'tape|crossing|#include "shells/desktop/shell_loop.h"'
    'tape|crossing|#include <SDL2/SDL_keycode.h>'
    'harness|allowed|#include "harness/services.h"'
    'harness|allowed|#include "tape/buttons.h"'
    'harness|crossing|#include "shells/desktop/shell_loop.h"'
    'harness|crossing|#include "shells/headless/state_hash.h"'
    'harness|crossing|#include <SDL2/SDL.h>'
    'harness|crossing|#include <GL/gl.h>'
    'desktop|allowed|#include "shells/desktop/shell_loop.h"'
    'desktop|allowed|#include <SDL2/SDL.h>'
    'desktop|allowed|#include "tape/script.h"'
    'desktop|crossing|#include "harness/services.h"'
    'desktop|crossing|#include "shells/web/dom_keys.h"'
    'desktop|crossing|#include "shells/headless/state_hash.h"'
    'web_input|allowed|#include "shells/web/dom_keys.h"'
    'web_input|allowed|#include "services/merged_input.h"'
    'web_input|crossing|#include "shells/desktop/sdl_keys.h"'
    'web_input|crossing|#include "game/game_state.h"'
    'web_input|crossing|#include "harness/services.h"'
    'web_input|crossing|#include <SDL2/SDL_keycode.h>'
    'state_hash|allowed|#include "shells/headless/state_hash.h"'
    'state_hash|allowed|#include "game/game_state.h"'
    'state_hash|crossing|#include "harness/services.h"'
    'state_hash|crossing|#include "shells/desktop/shell_loop.h"'
    'state_hash|crossing|#include <SDL2/SDL.h>'
    'replay|allowed|#include "shells/headless/state_hash.h"'
    'replay|allowed|#include "tape/script.h"'
    'replay|allowed|#include "services/loaders.h"'
    'replay|crossing|#include "harness/services.h"'
    'replay|crossing|#include "shells/desktop/tape.h"'
    'replay|crossing|#include "shells/web/dom_keys.h"'
    'replay|crossing|#include "audio/mixer.h"'
    'replay|crossing|#include <SDL2/SDL.h>'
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
