#!/usr/bin/env bash
# Fuzzing: builds the libFuzzer targets with clang, ASan and UBSan in
# build/fuzz, then runs each for a bounded time, starting from its committed
# seeds (fuzz/corpus/<target>/) and a working corpus of its own
# (build/fuzz/corpus/<target>/, kept between runs). Fails when a target
# finds a crash, a hang or a sanitizer report; the input that did it is left
# in build/fuzz/artifacts/<target>/. After the fix, copy that input into
# fuzz/corpus/<target>/ as regress-<what-it-was>: the corpus tests of every
# build (fuzz_corpus_<target>) then run it for good.
# Usage: tools/fuzz.sh [TARGET...]   (wav png game; default all three)
# FUZZ_SECONDS sets each target's time (default 60); TETHRIX_JOBS the
# build's parallelism (default 8).
set -uo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
seconds=${FUZZ_SECONDS:-60}
jobs=${TETHRIX_JOBS:-8}
dir=build/fuzz
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(wav png game)

# The longest input each target reads: a PNG or WAV of 64 KiB covers every
# header path without letting a compressed picture grow past the size cap's
# memory; the game reads at most 1000 frames of 4 bytes.
declare -A max_len=([wav]=65536 [png]=65536 [game]=4000)

for t in "${targets[@]}"; do
    [ -n "${max_len[$t]:-}" ] || { echo "fuzz: unknown target '$t' (wav png game)" >&2; exit 2; }
done

if [ ! -f "$dir/CMakeCache.txt" ]; then
    CC=clang-14 CXX=clang++-14 cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DTETHRIX_FUZZ=ON -DTETHRIX_SANITIZE=address,undefined \
        -DCMAKE_C_FLAGS=-fsanitize=fuzzer-no-link -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link ||
        exit 1
fi
build_targets=()
for t in "${targets[@]}"; do build_targets+=(--target "fuzz_$t"); done
cmake --build "$dir" -j"$jobs" "${build_targets[@]}" || exit 1

export ASAN_OPTIONS=${ASAN_OPTIONS:-halt_on_error=1:detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}

failed=()
for t in "${targets[@]}"; do
    work=$dir/corpus/$t
    artifacts=$dir/artifacts/$t/
    mkdir -p "$work" "$artifacts"
    echo "== fuzz_$t for ${seconds}s"
    # Standard output and error of the target are closed (-close_fd_mask=3):
    # the loaders print a line for every bad file.
    "$dir/fuzz/fuzz_$t" -max_total_time="$seconds" -max_len="${max_len[$t]}" -timeout=10 \
        -rss_limit_mb=2048 -close_fd_mask=3 -print_final_stats=1 \
        -artifact_prefix="$artifacts" "$work" "fuzz/corpus/$t" 2>&1 | tail -n 40
    status=${PIPESTATUS[0]}
    if [ "$status" -ne 0 ]; then
        echo "fuzz: fuzz_$t failed (status $status); inputs in $artifacts:" >&2
        ls -1 "$artifacts" >&2
        failed+=("$t")
    fi
done

if [ ${#failed[@]} -gt 0 ]; then
    echo "fuzz: FAILED: ${failed[*]}" >&2
    exit 1
fi
echo "fuzz: ${targets[*]}: nothing found in ${seconds}s each"
