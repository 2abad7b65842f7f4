#!/usr/bin/env bash
# Builds tethrix-bench, runs it under a private Xvfb from the repository root
# (where data/ lies) with repetitions in random interleaving, so that a burst
# of load on the machine falls on ours and on the peer alike, and writes the
# medians, their ratios and the goals into docs/performance.md between the
# bench-table markers, with the machine the figures come from.
# Then runs tests/bench/cpu-cost.sh and tests/bench/startup-cost.sh on the same build, which
# write their own tables into docs/performance.md.
# Usage: tests/bench/bench.sh [BUILD_DIR]   (default build/x86_64)
#   TETHRIX_BENCH_ONLY         set to 1 to write the benchmark table alone
#   TETHRIX_BENCH_REPETITIONS  repetitions of each benchmark (default 15)
#   TETHRIX_BENCH_MIN_TIME     seconds per repetition (default 0.3)
#   TETHRIX_JOBS               build parallelism (default 8)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
cd "$root"

build=${1:-build/x86_64}
repetitions=${TETHRIX_BENCH_REPETITIONS:-15}
min_time=${TETHRIX_BENCH_MIN_TIME:-0.3}
doc=docs/performance.md
frame_us=16666.667 # µs, one frame at 60 Hz
full_pool_us=1000  # µs, the budget of a frame with the pool nearly full

if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$build" -DTETHRIX_WERROR=ON
fi
cmake --build "$build" -j"${TETHRIX_JOBS:-8}" --target tethrix-bench tethrix-bare-window
bench=$build/tests/bench/tethrix-bench
if [ ! -x "$bench" ]; then
    echo "bench: no $bench (Google Benchmark is not installed for this build)" >&2
    exit 1
fi

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
json=$scratch/results.json
figures=$scratch/figures
load_before=$(cut -d' ' -f1 /proc/loadavg)
tests/support/with-xvfb.sh "$bench" \
    --benchmark_repetitions="$repetitions" \
    --benchmark_min_time="$min_time" \
    --benchmark_enable_random_interleaving=true \
    --benchmark_report_aggregates_only=true \
    --benchmark_out="$json" --benchmark_out_format=json
load_after=$(cut -d' ' -f1 /proc/loadavg)
gl=$(tests/support/with-xvfb.sh "$build/tethrix-bare-window" --gl-info 2>/dev/null |
    sed -n 's/^renderer: //p')

# The JSON report holds one field a line; keep "NAME REAL CPU UNIT RECORDS"
# per run (RECORDS: the game benchmarks' pool size, else 0).
awk -F'"' '
    function emit() { if (name != "") print name, real, cpu, unit, records + 0 }
    $2 == "name" { emit(); name = $4; records = 0 }
    $2 == "real_time" { real = $3; gsub(/[:, ]/, "", real) }
    $2 == "cpu_time" { cpu = $3; gsub(/[:, ]/, "", cpu) }
    $2 == "time_unit" { unit = $4 }
    $2 == "entities" { records = $3; gsub(/[:, ]/, "", records) }
    END { emit() }
' "$json" >"$figures"

# "field NAME COLUMN": that run's real (2) or CPU (3) time in µs; a cv as a fraction.
field() {
    awk -v name="$1" -v column="$2" '
        $1 == name {
            scale = 1
            if ($4 == "ns") scale = 0.001
            if ($4 == "ms") scale = 1000
            if ($4 == "s") scale = 1000000
            if (name ~ /_cv$/) scale = 1
            printf "%.6g\n", $column * scale
            found = 1
        }
        END { if (!found) print "nan" }
    ' "$figures"
}

row() {
    local name=$1
    local real cpu cv
    real=$(field "${name}_median" 2)
    cpu=$(field "${name}_median" 3)
    cv=$(field "${name}_cv" 2)
    local records
    records=$(awk -v name="${name}_median" '$1 == name { printf "%d", $5 }' "$figures")
    awk -v n="$name" -v r="$real" -v c="$cpu" -v v="$cv" -v k="${records:-0}" '
        BEGIN {
            pool = k > 0 ? sprintf("%d", k) : ""
            printf "| %s | %s | %.2f µs | %.2f µs | %.1f %% |\n", n, pool, r, c, v * 100
        }'
}

goal() {
    # goal LABEL OURS PEER LIMIT: ours / peer against limit, on wall-clock medians
    awk -v label="$1" -v ours="$(field "$2_median" 2)" -v peer="$3" -v limit="$4" '
        BEGIN {
            ratio = ours / peer
            printf "| %s | %.3g | at most %g | %s |\n", label, ratio, limit, (ratio <= limit) ? "met" : "missed"
        }'
}

cpu_model=$(awk -F': ' '/^model name/ { print $2; exit }' /proc/cpuinfo)
mesa=$(dpkg-query -W -f '${Version}\n' libgl1-mesa-dri 2>/dev/null | head -n1)
table=$scratch/table
{
    echo "Measured $(date -u '+%Y-%m-%d %H:%M UTC') on $cpu_model, $(nproc) cores; Mesa $mesa"
    echo "($gl) under Xvfb; build \`$build\` ($(awk -F= '/^CMAKE_BUILD_TYPE:/ { print $2 }' "$build/CMakeCache.txt"))."
    echo "Medians of $repetitions repetitions of at least $min_time s each, randomly interleaved;"
    echo "load average $load_before before and $load_after after (the machine is shared, so"
    echo "single figures move; the ratios, taken within one run, move less)."
    echo
    echo "| benchmark | records in the pool | median wall time | median CPU time | spread (cv) |"
    echo "|---|---:|---:|---:|---:|"
    for name in BM_GameFrame/0 BM_GameFrame/1000 BM_GameFrame/8000 BM_GameFrame/32700 \
        BM_RenderFrame BM_RenderFloor BM_PeerSDLRendererFrame BM_MixAudio16Voices \
        BM_PeerSDLMixAudioFormat16Voices; do
        row "$name"
    done
    echo
    echo "| goal | ratio | limit | |"
    echo "|---|---:|---:|---|"
    goal "mixer: ours / SDL_MixAudioFormat" BM_MixAudio16Voices \
        "$(field BM_PeerSDLMixAudioFormat16Voices_median 2)" 0.5
    goal "renderer: ours / SDL_Renderer" BM_RenderFrame \
        "$(field BM_PeerSDLRendererFrame_median 2)" 1.0
    goal "renderer: ours / its floor (the same vertices, one call per program)" BM_RenderFrame \
        "$(field BM_RenderFloor_median 2)" 1.1
    goal "game frame, the level's records / 16.67 ms frame at 60 Hz" BM_GameFrame/0 \
        "$frame_us" 0.01
    goal "game frame, the pool nearly full / 1 ms" BM_GameFrame/32700 "$full_pool_us" 1.0
} >"$table"
cat "$table"

begin='<!-- bench-table:begin -->'
end='<!-- bench-table:end -->'
"$root/tools/doc/replace-between-markers.sh" "$doc" "$begin" "$end" "$table"
echo "bench: figures written to $doc" >&2

if [ "${TETHRIX_BENCH_ONLY:-}" != 1 ]; then
    "$root/tests/bench/cpu-cost.sh" "$build"
    "$root/tests/bench/startup-cost.sh" "$build"
fi
