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
    'api|allowed|#include "api/game.h"'
    'api|crossing|#include "render/renderer.h"'
    'api|crossing|#include "assets/loaders.h"'
    'api|crossing|#include "game/game_state.h"'
    'api|crossing|#include <SDL2/SDL.h>'
    'assets|allowed|#include "assets/loaders.h"'
    'assets|allowed|#include "assets/loadwav.h"'
    'assets|crossing|#include "shells/desktop/shell_loop.h"'
    'assets|crossing|#include "audio/mixer.h"'
    'assets|crossing|#include "input/merged_input.h"'
    'assets|crossing|#include <SDL2/SDL.h>'
    'assets|crossing|#include <SDL2/SDL_keycode.h>'
    'input|allowed|#include "input/merged_input.h"'
    'input|allowed|#include "api/input.h"'
    'input|crossing|#include "assets/loaders.h"'
    'input|crossing|#include "shells/desktop/sdl_keys.h"'
    'input|crossing|#include <SDL2/SDL_keycode.h>'
    'audio|allowed|#include "audio/mixer.h"'
    'audio|crossing|#include "shells/desktop/shell_loop.h"'
    'audio|crossing|#include "game/game_state.h"'
    'audio|crossing|#include "assets/loadwav.h"'
    'audio|crossing|#include <SDL2/SDL_audio.h>'
    'font|allowed|#include "render/segment_font.h"'
    'font|crossing|#include "game/game_state.h"'
    'render|allowed|#include "render/renderer.h"'
    'render|crossing|#include "shells/desktop/shell_loop.h"'
    'render|crossing|#include "game/game_state.h"'
    'game|allowed|#include "api/game.h"'
    'game|allowed|#include "render/segment_font.h"'
    'game|crossing|#include "shells/desktop/shell_loop.h"'
    'game|crossing|#include "shells/desktop/shell_startup.h"'
    'game|crossing|#include "assets/loaders.h"'
    'game|crossing|#include "input/merged_input.h"'
    'game|crossing|#include "audio/mixer.h"'
    'game|crossing|#include <SDL2/SDL.h>'
    'game|crossing|#include <SDL2/SDL_keycode.h>'
    'game|crossing|#include <GL/gl.h>'
    'game|crossing|#include <GLES2/gl2.h>'
    'game|crossing|#include "tape/buttons.h"'
    'tape|allowed|#include "tape/tape.h"'
    'tape|allowed|#include "api/input.h"'
    'tape|allowed|#include "files/utf8_names.h"'
    'tape|crossing|#include "harness/service_tables.h"'
    'tape|crossing|#include "game/game_state.h"'
    'tape|crossing|#include "assets/loaders.h"'
    'tape|crossing|#include "shells/shared/start_directory.h"'
    'tape|crossing|#include "shells/desktop/shell_loop.h"'
    'tape|crossing|#include <SDL2/SDL_keycode.h>'
    'shell_shared|allowed|#include "shells/shared/start_directory.h"'
    'shell_shared|crossing|#include "tape/tape.h"'
    'shell_shared|crossing|#include "shells/desktop/shell_loop.h"'
    'shell_shared|crossing|#include <SDL2/SDL.h>'
    'harness|allowed|#include "harness/service_tables.h"'
    'harness|allowed|#include "tape/buttons.h"'
    'harness|crossing|#include "shells/desktop/shell_loop.h"'
    'harness|crossing|#include "bench/frame_workload.h"'
    'harness|crossing|#include <SDL2/SDL.h>'
    'harness|crossing|#include <GL/gl.h>'
    'frame_workload|allowed|#include "bench/frame_workload.h"'
    'frame_workload|allowed|#include "harness/service_tables.h"'
    'frame_workload|crossing|#include "shells/desktop/shell_loop.h"'
    'frame_workload|crossing|#include <SDL2/SDL.h>'
    'desktop|allowed|#include "shells/desktop/shell_loop.h"'
    'desktop|allowed|#include <SDL2/SDL.h>'
    'desktop|allowed|#include "tape/tape.h"'
    'desktop|allowed|#include "shells/shared/start_directory.h"'
    'desktop|crossing|#include "harness/service_tables.h"'
    'desktop|crossing|#include "bench/frame_workload.h"'
    'desktop|crossing|#include "shells/web/dom_keys.h"'
    'web_input|allowed|#include "shells/web/dom_keys.h"'
    'web_input|allowed|#include "input/merged_input.h"'
    'web_input|crossing|#include "shells/desktop/sdl_keys.h"'
    'web_input|crossing|#include "game/game_state.h"'
    'web_input|crossing|#include "harness/service_tables.h"'
    'web_input|crossing|#include <SDL2/SDL_keycode.h>'
    'state_hash|allowed|#include "game/state_hash.h"'
    'state_hash|allowed|#include "game/game_state.h"'
    'state_hash|crossing|#include "harness/service_tables.h"'
    'state_hash|crossing|#include "assets/loaders.h"'
    'state_hash|crossing|#include "shells/desktop/shell_loop.h"'
    'state_hash|crossing|#include <SDL2/SDL.h>'
    'replay|allowed|#include "game/state_hash.h"'
    'replay|allowed|#include "tape/tape.h"'
    'replay|allowed|#include "assets/loaders.h"'
    'replay|allowed|#include "shells/shared/start_directory.h"'
    'replay|crossing|#include "harness/service_tables.h"'
    'replay|crossing|#include "shells/desktop/tape_deck.h"'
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
