#!/usr/bin/env bash
# Long runs. Two parts, each selectable:
#   keys   - the real program in a scratch copy of data/, on a display of its
#            own, under random keys from xdotool for SOAK_SECONDS (default
#            300): arrows, z, x, s, a and the function keys, but never F5
#            (every reload allocates afresh, by design), Escape or F11. It
#            must keep running, print no OpenGL error, and its resident
#            memory (VmRSS, sampled every 2 s) must stay steady after the
#            warm-up: at most SOAK_RSS_GROWTH_KB (default 8192) above the
#            first sample taken after SOAK_WARMUP seconds (default 20).
#            Escape then ends it with status 0. The keys come from bash's
#            generator seeded with SOAK_SEED (default 1), so the test
#            suite's run presses the same keys each time; another seed
#            explores further.
#   frames - the game driver through SOAK_FRAMES random frames (default one
#            million) with the world's invariants checked after every frame.
# Usage: tools/check/soak.sh [keys|frames|all] [BUILD_DIR]   (default: all, build/x86_64)
set -uo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
which=${1:-all}
build=$(realpath "${2:-$root/build/x86_64}")
seconds=${SOAK_SECONDS:-300}
warmup=${SOAK_WARMUP:-20}
growth_limit=${SOAK_RSS_GROWTH_KB:-8192}
frames=${SOAK_FRAMES:-1000000}
seed=${SOAK_SEED:-1}

soak_keys() {
    if [ -z "${DISPLAY:-}" ]; then
        "$root/tests/support/with-xvfb.sh" "$0" keys-on-display "$build"
        return
    fi
    soak_keys_on_display
}

soak_keys_on_display() {
    source "$root/tests/robustness/lib.sh"
    rb_init "$build/tethrix"
    local keys=(Left Right Up Down z x s a F1 F2 F3 F4 F6 F7 F8 F9 F10 F12)
    local arrows=(Left Right Up Down)
    start_game
    local pid=$GAME_PID
    echo "soak: tethrix (pid $pid) under random keys for ${seconds}s (SOAK_SEED=$seed)"
    RANDOM=$seed
    local start=$SECONDS next_sample=$SECONDS baseline="" peak=0 samples=0 rss
    local held_arrow=
    while [ $((SECONDS - start)) -lt "$seconds" ]; do
        game_running || fail "tethrix ended after $((SECONDS - start))s"
        # Hold an arrow now and then while other keys come and go.
        if [ $((RANDOM % 8)) -eq 0 ]; then
            [ -n "$held_arrow" ] && xdotool keyup "$held_arrow"
            held_arrow=${arrows[RANDOM % ${#arrows[@]}]}
            xdotool keydown "$held_arrow"
        fi
        local key=${keys[RANDOM % ${#keys[@]}]}
        xdotool keydown "$key"
        sleep "0.0$((RANDOM % 9 + 1))"
        xdotool keyup "$key"
        if [ $SECONDS -ge $next_sample ]; then
            next_sample=$((SECONDS + 2))
            rss=$(awk '$1 == "VmRSS:" { print $2 }' "/proc/$pid/status" 2>/dev/null)
            [ -n "$rss" ] || continue
            samples=$((samples + 1))
            if [ $((SECONDS - start)) -ge "$warmup" ]; then
                [ -n "$baseline" ] || baseline=$rss
                [ "$rss" -gt "$peak" ] && peak=$rss
            fi
        fi
    done
    [ -n "$held_arrow" ] && xdotool keyup "$held_arrow"
    game_running || fail "tethrix ended at the end of the run"
    [ -n "$baseline" ] || fail "no memory sample after the ${warmup}s warm-up"
    local growth=$((peak - baseline))
    echo "soak: VmRSS after warm-up ${baseline} kB, peak ${peak} kB, growth ${growth} kB ($samples samples)"
    [ "$growth" -le "$growth_limit" ] ||
        fail "resident memory grew by ${growth} kB after the warm-up (limit ${growth_limit} kB)"
    no_gl_errors
    quit_with_escape
    echo "soak: keys passed"
}

soak_frames() {
    echo "soak: $frames random frames through the game driver"
    "$build/tests/robustness/million_frames" "$frames"
}

case $which in
keys) soak_keys ;;
keys-on-display) soak_keys_on_display ;;
frames) soak_frames ;;
all) soak_keys && soak_frames ;;
*)
    echo "usage: tools/check/soak.sh [keys|frames|all] [BUILD_DIR]" >&2
    exit 2
    ;;
esac
