#!/usr/bin/env bash
# Fuzzing: builds the libFuzzer targets with clang, ASan and UBSan in
# build/fuzz, then runs each target. Two ways:
#
#   tools/check/fuzz.sh [TARGET...]            the test command's check: reproducible
#   tools/check/fuzz.sh --explore [TARGET...]  a search for new faults: random
#
# The check starts each target from its committed seeds (tests/fuzz/corpus/<target>/)
# alone, with a fixed seed and a fixed number of inputs, so that two runs of
# the same tree give the same verdict; what it adds to the corpus on the way
# goes into a scratch folder that is emptied first. FUZZ_SEED (default 1)
# sets the seed; FUZZ_RUNS the inputs per target (default: each target's own
# count below, about 20 s of work each). Address randomisation is turned off
# for these runs (setarch -R), without which they would not repeat.
#
# Exploration starts from the committed seeds and a working corpus of its own
# (build/fuzz/corpus/<target>/, kept between runs), with a seed of
# libFuzzer's choosing, for FUZZ_SECONDS each (default 600).
#
# Either fails when a target finds a crash, a hang, a sanitizer report or an
# allocation over the limit; the input that did it is left in
# build/fuzz/artifacts/<target>/. After the fix, copy that input into
# tests/fuzz/corpus/<target>/ as regress-<what-it-was>: the corpus tests of every
# build (fuzz_corpus_<target>) and this check then run it for good.
# TETHRIX_JOBS sets the build's parallelism (default 8).
set -uo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
cd "$root" || exit 1
explore=0
if [ "${1:-}" = "--explore" ]; then
    explore=1
    shift
fi
jobs=${TETHRIX_JOBS:-8}
dir=build/fuzz
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(wav png game)

# The longest input each target reads: a PNG or WAV of 64 KiB covers every
# header path without letting a compressed picture grow past the size cap's
# memory; the game reads at most 1000 frames of 4 bytes.
declare -A max_len=([wav]=65536 [png]=65536 [game]=4000)
# Inputs per target in the check: about 20 s each on one core here.
declare -A runs=([wav]=400000 [png]=150000 [game]=1500)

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

# The PNG decoder refuses any block over 512 MiB + 8 KiB (the largest a
# picture within its size cap needs): a request above 600 MiB, from any
# target, is a fault and stops the run at once. Standard output and error of
# the target are closed (-close_fd_mask=3): the loaders print a line for
# every bad file.
common=(-timeout=10 -malloc_limit_mb=600 -rss_limit_mb=2048 -close_fd_mask=3
        -print_final_stats=1)

# The check runs with the address space laid out the same every time: the
# fuzzer learns from the values its target compares, heap addresses among
# them, so with randomised addresses two runs from one seed part ways.
fixed_layout=()
if [ $explore -eq 0 ]; then
    if setarch "$(uname -m)" -R true 2>/dev/null; then
        fixed_layout=(setarch "$(uname -m)" -R)
    else
        echo "fuzz: cannot turn off address randomisation here; runs may differ" >&2
    fi
fi

failed=()
for t in "${targets[@]}"; do
    artifacts=$dir/artifacts/$t/
    mkdir -p "$artifacts"
    if [ $explore -eq 1 ]; then
        seconds=${FUZZ_SECONDS:-600}
        work=$dir/corpus/$t
        mkdir -p "$work"
        echo "== fuzz_$t exploring for ${seconds}s"
        args=(-max_total_time="$seconds")
    else
        work=$dir/check-corpus/$t
        rm -rf "$work" && mkdir -p "$work"
        count=${FUZZ_RUNS:-${runs[$t]}}
        echo "== fuzz_$t: $count inputs from seed ${FUZZ_SEED:-1}"
        # -reload=0: no corpus rereads on a timer, which would make the run
        # depend on the machine's speed.
        args=(-seed="${FUZZ_SEED:-1}" -runs="$count" -reload=0)
    fi
    "${fixed_layout[@]}" "$dir/tests/fuzz/fuzz_$t" "${args[@]}" "${common[@]}" -max_len="${max_len[$t]}" \
        -artifact_prefix="$artifacts" "$work" "tests/fuzz/corpus/$t" 2>&1 | tail -n 40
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
echo "fuzz: ${targets[*]}: nothing found"
