#!/usr/bin/env bash
# Measures what tethrix costs to start, against a bare SDL2 window with an
# OpenGL context and an audio device (tethrix-bare-window) and against an
# SDL_Renderer program showing the same title frame (tethrix-bare-window
# --sdl-renderer): the time from
# launch to the first frame swapped (noted by the preloaded
# tethrix-first-swap.so), the time until xdotool sees the window mapped, and
# the resident memory (VmRSS) once the program has run for a while. All run
# in turn, several times, under one private Xvfb with
# SDL_AUDIODRIVER=dummy, from the repository root (where data/ lies); the
# medians go into docs/performance.md between the startup-cost markers.
# Usage: tests/bench/startup-cost.sh [BUILD_DIR]   (default build/x86_64)
#   TETHRIX_STARTUP_RUNS  runs of each program (default 11)
#   TETHRIX_JOBS          build parallelism (default 8)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
cd "$root"

build=${1:-build/x86_64}
runs=${TETHRIX_STARTUP_RUNS:-11}
settle_seconds=2 # s after the first swap before VmRSS is read
doc=docs/performance.md

if [ "${TETHRIX_STARTUP_INNER:-}" != 1 ]; then
    if [ ! -f "$build/CMakeCache.txt" ]; then
        cmake -S "$root" -B "$build" -DTETHRIX_WERROR=ON
    fi
    cmake --build "$build" -j"${TETHRIX_JOBS:-8}" --target tethrix tethrix-bare-window \
        tethrix-first-swap
    TETHRIX_STARTUP_INNER=1 exec tests/support/with-xvfb.sh "$0" "$build"
fi

# ---------------------------------------------------------------- on Xvfb
export SDL_AUDIODRIVER=dummy
preload=$(cd "$build" && pwd)/tethrix-first-swap.so
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

now_ns() { date +%s%N; }

# One start of PROGRAM [ARGS...] whose window is titled TITLE: prints
# "first_swap_us visible_us rss_kib anon_kib file_kib".
measure() {
    local title=$1 program=$2
    shift 2
    local swap_file=$scratch/swap
    rm -f "$swap_file"
    local start
    start=$(now_ns)
    TETHRIX_FIRST_SWAP_FILE=$swap_file LD_PRELOAD=$preload "$program" "$@" \
        >"$scratch/out" 2>"$scratch/err" &
    local pid=$!
    # The window, polled every 5 ms (xdotool's own --sync polls every 500 ms).
    local visible=""
    for _ in $(seq 1 4000); do
        if xdotool search --onlyvisible --name "$title" >/dev/null 2>&1; then
            visible=$(now_ns)
            break
        fi
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.005
    done
    for _ in $(seq 1 2000); do
        [ -s "$swap_file" ] && break
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.005
    done
    if [ -z "$visible" ] || [ ! -s "$swap_file" ]; then
        echo "startup-cost: $program showed no frame; its output:" >&2
        cat "$scratch/out" "$scratch/err" >&2
        kill -TERM "$pid" 2>/dev/null || true
        exit 1
    fi
    sleep "$settle_seconds"
    local rss
    rss=$(awk '$1 == "VmRSS:" { r = $2 } $1 == "RssAnon:" { a = $2 } $1 == "RssFile:" { f = $2 }
        END { print r, a, f }' "/proc/$pid/status")
    kill -TERM "$pid"
    wait "$pid" || true
    local swapped
    swapped=$(cat "$swap_file")
    echo "$(((swapped - start) / 1000)) $(((visible - start) / 1000)) $rss"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

: >"$scratch/game"
: >"$scratch/bare"
: >"$scratch/renderer"
: >"$scratch/peer"
for run in $(seq 1 "$runs"); do
    measure '^Tethrix$' "$build/tethrix" >>"$scratch/game"
    measure '^tethrix-bare-window$' "$build/tethrix-bare-window" >>"$scratch/bare"
    measure '^tethrix-bare-window$' "$build/tethrix-bare-window" --renderer >>"$scratch/renderer"
    measure '^tethrix-bare-window$' "$build/tethrix-bare-window" --sdl-renderer >>"$scratch/peer"
    echo "run $run/$runs: tethrix $(tail -n1 "$scratch/game"), bare $(tail -n1 "$scratch/bare")," \
        "bare with the renderer $(tail -n1 "$scratch/renderer")," \
        "SDL_Renderer peer $(tail -n1 "$scratch/peer")" >&2
done

column_median() { awk -v c="$2" '{ print $c }' "$1" | median; }

cpu=$(awk -F': ' '/^model name/ { print $2; exit }' /proc/cpuinfo)
mesa=$(dpkg-query -W -f '${Version}\n' libgl1-mesa-dri 2>/dev/null | head -n1)
gl=$("$build/tethrix-bare-window" --gl-info 2>/dev/null | sed -n 's/^renderer: //p')

# table_row LABEL COLUMN DIVISOR UNIT [GOAL_KIB]: one line of the table.
table_row() {
    local label=$1 column=$2 divisor=$3 unit=$4 goal=${5:-}
    awk -v label="$label" -v unit="$unit" -v d="$divisor" -v goal="$goal" \
        -v g="$(column_median "$scratch/game" "$column")" \
        -v p="$(column_median "$scratch/peer" "$column")" \
        -v r="$(column_median "$scratch/renderer" "$column")" \
        -v b="$(column_median "$scratch/bare" "$column")" '
        BEGIN {
            verdict = ""
            if (goal != "") verdict = sprintf(" (goal at most +%d %s: %s)", goal / d, unit, (g - b) <= goal ? "met" : "missed")
            printf "| %s | %.1f %s | %.1f %s | %.1f %s | %.1f %s | %+.1f %s%s | %+.1f %s |\n", label, g / d, unit, p / d, unit, r / d, unit, b / d, unit, (g - b) / d, unit, verdict, (g - p) / d, unit
        }'
}

table=$scratch/table
{
    echo "Start-up, medians of $runs starts of each program, in turn, under Xvfb with"
    echo "\`SDL_AUDIODRIVER=dummy\` ($(date -u '+%Y-%m-%d %H:%M UTC'); $cpu, $(nproc) cores, load"
    echo "average $(cut -d' ' -f1 /proc/loadavg) at the end; Mesa $mesa, $gl; build \`$build\`)."
    echo "Memory is read $settle_seconds s after the first frame. The third column is the bare window"
    echo "running our renderer alone (\`tethrix-bare-window --renderer\`: the three programs, the five"
    echo "pictures, a few sprites and a rope a frame), which splits tethrix's extra cost into the"
    echo "renderer's and the game's. The SDL_Renderer program is the peer: the same title frame"
    echo "(taken from the game once) drawn by SDL_Renderer's OpenGL driver, ropes as flat quads"
    echo "(\`tethrix-bare-window --sdl-renderer\`)."
    echo
    echo "| | tethrix | SDL_Renderer program, same frame | bare window + renderer | bare SDL2 + GL + audio window | tethrix - bare | tethrix - SDL_Renderer program |"
    echo "|---|---:|---:|---:|---:|---:|---:|"
    table_row "launch to first frame swapped" 1 1000 ms
    table_row "launch to window visible (xdotool)" 2 1000 ms
    table_row "resident memory (VmRSS)" 3 1024 MiB $((16 * 1024))
    table_row "of which private (RssAnon)" 4 1024 MiB
    table_row "of which mapped files, shared libraries (RssFile)" 5 1024 MiB
} >"$table"
cat "$table"

# Between the markers of docs/performance.md, the new table replaces the old.
begin='<!-- startup-cost:begin -->'
end='<!-- startup-cost:end -->'
"$root/tools/doc/replace-between-markers.sh" "$doc" "$begin" "$end" "$table"
echo "startup-cost: figures written to $doc" >&2
