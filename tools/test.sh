#!/usr/bin/env bash
# The whole check, as CI runs it: installs what is missing, builds everything
# for x86-64 and for i386 (warnings are errors), and runs each build's test
# suite (unit, gl, e2e, package, determinism, soak), then proves the
# determinism guard, runs the sanitizer builds and fuzzes for a bounded time.
# Fails when any section fails; the sections
# after a failed build still run, so one report shows everything.
# Usage: tools/test.sh
# TETHRIX_JOBS sets the parallelism of builds and tests (default: the cores).
# A new suite (sanitizer builds, replay comparisons ...) is one more section:
# a function below, and a line in the list at the end.
set -uo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root" || exit 1
jobs=${TETHRIX_JOBS:-$(nproc)}

failed=()
passed=0
section() {
    local name=$1
    shift
    echo
    echo "=================== $name"
    if "$@"; then
        echo "=================== $name: passed"
        passed=$((passed + 1))
    else
        echo "=================== $name: FAILED"
        failed+=("$name")
    fi
}

# --- Set-up: the Debian packages both builds and the tests need. ---
setup() {
    tools/setup.sh
}

# --- Builds: every target, both architectures. ---
build_arch() {
    tools/build.sh "$1"
}

# --- Test suites: CTest in each build directory. ---
test_arch() {
    local dir=build/$1
    [ -f "$dir/CMakeCache.txt" ] || return 1
    ctest --test-dir "$dir" -j"$jobs" --output-on-failure
}

# --- The x87 guard: the comparison must fail for an x87 i386 build. ---
x87_guard() {
    TETHRIX_JOBS=$jobs tools/check-x87-guard.sh build/x86_64
}

# --- Sanitizers: ASan+UBSan over the unit and gl suites, TSan over the mixer. ---
sanitizers() {
    TETHRIX_JOBS=$jobs tools/sanitize.sh
}

# --- Fuzzing: each libFuzzer target for a bounded time (FUZZ_SECONDS). ---
fuzz() {
    FUZZ_SECONDS=${FUZZ_SECONDS:-30} TETHRIX_JOBS=$jobs tools/fuzz.sh
}

section "set-up" setup
if [ ${#failed[@]} -gt 0 ]; then
    echo "set-up failed; nothing was built" >&2
    exit 1
fi
section "build x86_64" build_arch x86_64
section "build i386" build_arch i386
section "tests x86_64" test_arch x86_64
section "tests i386" test_arch i386
section "x87 guard" x87_guard
section "sanitizers" sanitizers
section "fuzz" fuzz

echo
[ ${#failed[@]} -eq 0 ] || echo "FAILED: ${failed[*]}"
echo "sections: $passed passed, ${#failed[@]} failed"
[ ${#failed[@]} -eq 0 ]
