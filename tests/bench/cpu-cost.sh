#!/usr/bin/env bash
# Measures how busy tethrix keeps the machine while it shows a frame after
# frame: CPU seconds (user + system, all its threads) per second of wall time,
# on the title screen and in play, standing still, under a private Xvfb with
# SDL_AUDIODRIVER=dummy. The X server's own share (it receives every frame's
# pixels) is given beside it. Each figure is the median of several windows of
# a few seconds; the table goes into docs/performance.md between the cpu-cost markers.
# Usage: tests/bench/cpu-cost.sh [BUILD_DIR]   (default build/x86_64)
#   TETHRIX_CPU_WINDOWS   measuring windows of each screen (default 5)
#   TETHRIX_CPU_SECONDS   seconds of one window (default 2)
#   TETHRIX_CPU_PRINT_ONLY set to 1 to print the table without writing the document
#   TETHRIX_JOBS          build parallelism (default 8)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
cd "$root"

build=${1:-build/x86_64}
windows=${TETHRIX_CPU_WINDOWS:-5}
window_seconds=${TETHRIX_CPU_SECONDS:-2}
doc=docs/performance.md

if [ "${TETHRIX_CPU_INNER:-}" != 1 ]; then
    if [ ! -f "$build/CMakeCache.txt" ]; then
        cmake -S "$root" -B "$build" -DTETHRIX_WERROR=ON
    fi
    cmake --build "$build" -j"${TETHRIX_JOBS:-8}" --target tethrix
    TETHRIX_CPU_INNER=1 exec tests/support/with-xvfb.sh "$0" "$build"
fi

# ---------------------------------------------------------------- on Xvfb
# with-xvfb.sh started the X server beside this script, from the same shell.
xvfb_pid=$(ps -o pid=,comm= --ppid "$PPID" | awk '$2 == "Xvfb" { print $1; exit }')
scratch=$(mktemp -d)
game_pid=
cleanup() {
    if [ -n "$game_pid" ]; then kill -KILL "$game_pid" 2>/dev/null || true; fi
    rm -rf "$scratch"
}
trap cleanup EXIT
cp -r data "$scratch/data"
program=$(realpath "$build/tethrix")

# CPU ticks (user + system) of process PID so far.
ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
now_ns() { date +%s%N; }
tick_hz=$(getconf CLK_TCK)

# One window: prints "game_cores xvfb_cores" over window_seconds of wall time.
sample() {
    local g0 x0 t0 g1 x1 t1
    g0=$(ticks "$game_pid")
    x0=$(ticks "$xvfb_pid")
    t0=$(now_ns)
    sleep "$window_seconds"
    g1=$(ticks "$game_pid")
    x1=$(ticks "$xvfb_pid")
    t1=$(now_ns)
    awk -v g="$((g1 - g0))" -v x="$((x1 - x0))" -v t="$((t1 - t0))" -v hz="$tick_hz" \
        'BEGIN { wall = t / 1e9; printf "%.3f %.3f\n", g / hz / wall, x / hz / wall }'
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# measure NAME: windows samples into $scratch/NAME.
measure() {
    : >"$scratch/$1"
    for _ in $(seq 1 "$windows"); do
        sample >>"$scratch/$1"
        kill -0 "$game_pid" 2>/dev/null || { echo "cpu-cost: tethrix ended" >&2; exit 1; }
    done
    echo "$1: $(tr '\n' ' ' <"$scratch/$1")" >&2
}

(cd "$scratch" && exec env SDL_AUDIODRIVER=dummy "$program" >"$scratch/out" 2>"$scratch/err") &
game_pid=$!
window=
for _ in $(seq 1 600); do
    window=$(xdotool search --onlyvisible --name '^Tethrix$' 2>/dev/null | head -n1 || true)
    [ -n "$window" ] && break
    kill -0 "$game_pid" 2>/dev/null || { cat "$scratch/err" >&2; exit 1; }
    sleep 0.1
done
[ -n "$window" ] || { echo "cpu-cost: no Tethrix window" >&2; exit 1; }
xdotool windowfocus --sync "$window" 2>/dev/null || true
sleep 1 # the first frames: shader builds, asset uploads

measure title
xdotool keydown z
sleep 0.2
xdotool keyup z
sleep 1
measure play
kill -TERM "$game_pid"
wait "$game_pid" 2>/dev/null || true
game_pid=

cpu=$(awk -F': ' '/^model name/ { print $2; exit }' /proc/cpuinfo)
table=$scratch/table
{
    echo "CPU time per second of wall time, medians of $windows windows of $window_seconds s"
    echo "($(date -u '+%Y-%m-%d %H:%M UTC'); $cpu, $(nproc) cores, load average"
    echo "$(cut -d' ' -f1 /proc/loadavg) at the end; Xvfb, \`SDL_AUDIODRIVER=dummy\`, build \`$build\`)."
    echo
    echo "| screen | tethrix (all threads) | the X server | goal for tethrix | |"
    echo "|---|---:|---:|---:|---|"
    for screen in title play; do
        awk -v screen="$screen" -v g="$(awk '{ print $1 }' "$scratch/$screen" | median)" \
            -v x="$(awk '{ print $2 }' "$scratch/$screen" | median)" '
            BEGIN { printf "| %s | %.2f cores | %.2f cores | at most 0.5 cores | %s |\n",
                    screen, g, x, g <= 0.5 ? "met" : "missed" }'
    done
} >"$table"
cat "$table"
if [ "${TETHRIX_CPU_PRINT_ONLY:-}" != 1 ]; then
    "$root/tools/doc/replace-between-markers.sh" "$doc" '<!-- cpu-cost:begin -->' \
        '<!-- cpu-cost:end -->' "$table"
    echo "cpu-cost: figures written to $doc" >&2
fi
