#!/usr/bin/env bash
# The end-to-end suites on a machine kept busy: builds the programs they run
# first (in build/x86_64, with its tests configured; build/i386's
# tethrix-replay, which the tape test compares with; the browser build; and
# build/asan as tools/check/sanitize.sh makes it), then starts busy loops,
# twice as many as the cores this script may use (nproc, which honours CPU
# affinity), and runs under them the plain build's end-to-end suite, the
# browser suite and the ASan+UBSan build's end-to-end suite. The loops are this script's own and
# are ended by their process ids when it ends, fails or is interrupted.
# Prints each suite's verdict and wall time; fails when any suite fails.
# Too costly for tools/test.sh: run it by hand after changing a test's waits.
# Usage: tools/check/under-load.sh
#   taskset -c 0-3 tools/check/under-load.sh loads only cores 0 to 3 (eight
#   loops on four cores: the overload of a small, busy CI machine).
# TETHRIX_JOBS sets the parallelism of builds and tests (default: the cores).
set -uo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
cd "$root" || exit 1
cores=$(nproc)
jobs=${TETHRIX_JOBS:-$cores}
loop_count=$((2 * cores))

echo "== building (before the load)"
TETHRIX_BUILD_TESTING=ON TETHRIX_JOBS=$jobs tools/build.sh x86_64 tethrix tethrix-replay \
    e2e_find_clip e2e_loudness >/dev/null || exit 1
TETHRIX_JOBS=$jobs tools/build.sh i386 tethrix-replay >/dev/null || exit 1
TETHRIX_JOBS=$jobs tools/web.sh build >/dev/null || exit 1
TETHRIX_JOBS=$jobs tools/check/sanitize.sh asan-build >/dev/null || exit 1

loop_pids=()
stop_loops() {
    local pid
    for pid in ${loop_pids[@]+"${loop_pids[@]}"}; do
        kill "$pid" 2>/dev/null
    done
    for pid in ${loop_pids[@]+"${loop_pids[@]}"}; do
        wait "$pid" 2>/dev/null
    done
    loop_pids=()
}
trap stop_loops EXIT
trap 'stop_loops; exit 130' INT
trap 'stop_loops; exit 143' TERM

for ((i = 0; i < loop_count; i++)); do
    (while :; do :; done) &
    loop_pids+=($!)
done
echo "== $loop_count busy loops on $cores cores"

results=()
failed=0
# suite NAME COMMAND...: runs one suite under the load and keeps its verdict.
suite() {
    local name=$1
    shift
    echo "== $name"
    local start=$SECONDS verdict=passed
    "$@" || {
        verdict=FAILED
        failed=1
    }
    results+=("$(printf '%-22s %s (%d s)' "$name" "$verdict" $((SECONDS - start)))")
}
suite "e2e x86_64" ctest --test-dir build/x86_64 -j"$jobs" -L '^e2e$' --output-on-failure
suite "e2e-web (browser)" ctest --test-dir build/x86_64 -L '^e2e-web$' --output-on-failure
suite "e2e asan" env TETHRIX_JOBS="$jobs" tools/check/sanitize.sh asan-e2e
stop_loops

echo
echo "under load ($loop_count busy loops on $cores cores):"
printf '  %s\n' "${results[@]}"
[ $failed -eq 0 ] && echo "under-load: passed" || echo "under-load: FAILED" >&2
exit $failed
