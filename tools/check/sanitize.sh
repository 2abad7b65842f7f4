#!/usr/bin/env bash
# The sanitizer builds: configures (once) and builds build/asan with
# AddressSanitizer and UndefinedBehaviorSanitizer and build/tsan with
# ThreadSanitizer, then runs the unit, gl and end-to-end suites under
# ASan+UBSan (the end-to-end tests run the whole program on Xvfb, from start-up
# to exit, so LeakSanitizer checks what it holds at the end), the mixer's
# threading test under TSan, and 200000 frames of the game driver (a shortened
# soak) under ASan+UBSan. Any sanitizer report fails the run: every
# report aborts the process that made it, and the logs are searched for
# report headers as well, so a report inside a child (a death test, the
# program under a gl test) cannot pass unseen.
# Usage: tools/check/sanitize.sh [asan|tsan|all|asan-build|asan-e2e]   (default all)
#   asan-build configures build/asan and builds the programs of its
#   end-to-end suite; asan-e2e builds them and runs that suite alone (as
#   tools/check/under-load.sh does).
# TETHRIX_JOBS sets the parallelism of builds and tests (default 8).
set -uo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
cd "$root" || exit 1
which=${1:-all}
jobs=${TETHRIX_JOBS:-8}

# Reports stop the process with a non-zero status. Leak checking stays on:
# what the program keeps for its whole run stays reachable and is not a leak.
# intercept_tls_get_addr=0: clang 14's runtime takes some blocks of dynamic
# thread-local storage for ones with an old glibc header and reads a range
# from before them, so that now and then the leak check's tracer dies at
# exit ("Tracer caught signal 11", status 1, no leak named); seen here under
# load in the end-to-end suite. Turning the interception off takes no leak
# from view: unscanned storage could only add reports, and none appear.
export ASAN_OPTIONS=${ASAN_OPTIONS:-halt_on_error=1:detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_string_checks=1:intercept_tls_get_addr=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/tests/support/lsan.supp:print_suppressions=0}
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}
if [ -f "$root/tests/support/tsan.supp" ]; then
    TSAN_OPTIONS="$TSAN_OPTIONS:suppressions=$root/tests/support/tsan.supp"
fi

report_pattern='ERROR: AddressSanitizer|ERROR: LeakSanitizer|runtime error:|WARNING: ThreadSanitizer|ERROR: ThreadSanitizer'

configure_build() {
    local dir=$1 sanitize=$2
    shift 2
    if [ ! -f "$dir/CMakeCache.txt" ]; then
        cmake -S "$root" -B "$dir" -DTETHRIX_WERROR=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
            -DTETHRIX_SANITIZE="$sanitize" || return 1
    fi
    cmake --build "$dir" -j"$jobs" "$@"
}

# run_ctest DIR LOG ARGS...: ctest, then a search of its log for reports.
run_ctest() {
    local dir=$1 log=$2
    shift 2
    ctest --test-dir "$dir" -j"$jobs" --output-on-failure "$@" 2>&1 | tee "$log"
    local status=${PIPESTATUS[0]}
    if grep -Eq "$report_pattern" "$log" "$dir"/Testing/Temporary/LastTest.log 2>/dev/null; then
        echo "sanitize: a sanitizer report was found in the logs of $dir" >&2
        return 1
    fi
    return "$status"
}

asan() {
    echo "== build/asan (address,undefined)"
    configure_build build/asan address,undefined || return 1
    run_ctest build/asan build/asan/sanitize.log -L 'unit|gl|e2e' || return 1
    # A shorter long run of the game driver: memory faults that take many
    # frames to appear (pool reuse, resets, reloads) show up here.
    echo "== build/asan: 200000 random frames"
    build/asan/tests/robustness/million_frames 200000
}

asan_build() {
    echo "== build/asan (address,undefined): the end-to-end suite's programs"
    configure_build build/asan address,undefined --target tethrix --target tethrix-replay \
        --target e2e_find_clip --target e2e_loudness
}

asan_e2e() {
    asan_build || return 1
    run_ctest build/asan build/asan/sanitize-e2e.log -L '^e2e$'
}

tsan() {
    echo "== build/tsan (thread)"
    configure_build build/tsan thread --target mixer_threads_test || return 1
    run_ctest build/tsan build/tsan/sanitize.log -R '^mixer_threads_test$'
}

failed=0
case $which in
asan) asan || failed=1 ;;
tsan) tsan || failed=1 ;;
asan-build) asan_build || failed=1 ;;
asan-e2e) asan_e2e || failed=1 ;;
all)
    asan || failed=1
    tsan || failed=1
    ;;
*)
    echo "usage: tools/check/sanitize.sh [asan|tsan|all|asan-build|asan-e2e]" >&2
    exit 2
    ;;
esac
[ $failed -eq 0 ] && echo "sanitize: no reports" || echo "sanitize: FAILED" >&2
exit $failed
