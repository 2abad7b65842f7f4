#!/usr/bin/env bash
# The whole check, as CI runs it: installs what is missing, lints the C++
# and the scripts (tools/check/lint.sh), builds everything
# for x86-64, i386, arm64 and Windows (warnings are errors), and runs each
# build's test suite (unit, gl, e2e, package, determinism, soak; arm64 under
# qemu-aarch64 and Windows under wine, a subset), then proves the determinism guards, runs the sanitizer builds and
# a reproducible fuzz check. Fails when any section fails; the sections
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
timings=()
total_wall=0
total_cpu=0
times_file=$(mktemp)
trap 'rm -f "$times_file"' EXIT

# Sets children_cpu to the CPU seconds (user and system) of every finished
# child of this shell. Not for $(...): `times` must run in this shell itself.
children_cpu=0
read_children_cpu() {
    times >"$times_file"
    children_cpu=$(sed -n 2p "$times_file" | awk '{
        total = 0
        for (i = 1; i <= 2; i++) { split($i, t, "m"); total += t[1] * 60 + t[2] }
        printf "%.1f", total }')
}

section() {
    local name=$1
    shift
    echo
    echo "=================== $name"
    local wall_start cpu_start verdict
    wall_start=$(date +%s.%N)
    read_children_cpu
    cpu_start=$children_cpu
    if "$@"; then
        verdict=passed
        passed=$((passed + 1))
    else
        verdict=FAILED
        failed+=("$name")
    fi
    local wall cpu
    wall=$(echo "$(date +%s.%N) $wall_start" | awk '{ printf "%.0f", $1 - $2 }')
    read_children_cpu
    cpu=$(echo "$children_cpu $cpu_start" | awk '{ printf "%.0f", $1 - $2 }')
    timings+=("$(printf '%-16s %7s s wall %7s s cpu  %s' "$name" "$wall" "$cpu" "$verdict")")
    total_wall=$((total_wall + wall))
    total_cpu=$((total_cpu + cpu))
    echo "=================== $name: $verdict"
}

# Each section's wall and CPU time, and the totals (CI's budget is on both).
print_timings() {
    echo
    printf '%s\n' "${timings[@]}"
    printf '%-16s %7s s wall %7s s cpu  (%s CPU-minutes)\n' total "$total_wall" "$total_cpu" \
        "$(awk -v s="$total_cpu" 'BEGIN { printf "%.1f", s / 60 }')"
}

# --- Set-up: the Debian packages both builds and the tests need. ---
setup() {
    tools/setup.sh test
}

# --- Lint: the C++ formatted as .clang-format says, and the scripts clean
# under shellcheck (tools/check/lint.sh). ---
lint() {
    tools/check/lint.sh
}

# --- Builds: every target, both architectures (with the tests also where
# tools/run.sh configured the tree without them). ---
build_arch() {
    TETHRIX_BUILD_TESTING=ON tools/build.sh "$1"
}

# --- The browser build: the page's module and the replay driver for Node,
# which the x86-64 determinism tests compare with the native one. ---
build_web() {
    TETHRIX_JOBS=$jobs tools/web.sh build
}

# --- Test suites: CTest in build/ARCH, with any further CTest arguments
# (which tests). ---
test_arch() {
    local dir=build/$1
    shift
    [ -f "$dir/CMakeCache.txt" ] || return 1
    ctest --test-dir "$dir" -j"$jobs" --output-on-failure "$@"
}

# --- The i386 build: every suite but the two minutes of random keys and the
# build without tests, whose code and CMake files are the x86-64 build's and
# which that build runs; the i386 build keeps the million random frames. ---
test_i386() {
    test_arch i386 -E '^(build_without_tests|robustness_soak_keys)$'
}

# --- The arm64 build under qemu-aarch64: the unit suite, the replay goldens
# and the package. The suites that need OpenGL (gl, e2e) are left to native
# arm64 machines: llvmpipe under emulation takes minutes to open a window.
# The long runs (soak) and the build without tests, which the other builds
# cover, are left out too. The x86-64 determinism tests compare its replays.
test_arm64() {
    test_arch arm64 -L '^(unit|determinism|package)$' -E '^build_without_tests$'
}

# --- The Windows build under wine: the unit suite (the suites whose fixtures
# are POSIX-only are listed as disabled), the replay goldens and the
# packages (installer and zip, installed, started and removed), through
# CMAKE_CROSSCOMPILING_EMULATOR; then the real game of the build under Xvfb
# (tools/check/windows-smoke.sh) and as a player meets it: dialogs, data/
# beside the program, file names in any letters, pacing
# (tools/check/windows-player.sh); a tape it records replayed by the
# x86-64, the i386 and its own tethrix-replay (tools/check/windows-tapes.sh);
# and its sound through a sound server with each Windows audio driver,
# against the x86-64 build's (tools/check/windows-sound.sh).
# The x86-64 determinism tests compare its replays. The build without tests
# is left out, as for arm64. ---
test_windows() {
    [ -f build/windows/CMakeCache.txt ] || return 1
    local status=0
    test_arch windows -L '^(unit|determinism|package)$' -E '^build_without_tests$' || status=1
    tests/support/with-xvfb.sh tools/check/windows-smoke.sh build/windows/tethrix.exe || status=1
    tests/support/with-xvfb.sh tools/check/windows-player.sh build/windows || status=1
    tests/support/with-xvfb.sh tools/check/windows-tapes.sh build/windows build/x86_64 build/i386 ||
        status=1
    tests/support/with-xvfb.sh tools/check/windows-sound.sh build/windows/tethrix.exe \
        build/x86_64 || status=1
    return $status
}

# --- The guards: the comparison must fail for an x87 i386 build and for an
# arm64 build that fuses multiply-adds. ---
float_guard() {
    TETHRIX_JOBS=$jobs tools/check/float-guard.sh "$1" build/x86_64
}

# --- Sanitizers: ASan+UBSan over the unit and gl suites, TSan over the mixer. ---
sanitizers() {
    TETHRIX_JOBS=$jobs tools/check/sanitize.sh
}

# --- Fuzzing: each libFuzzer target, a fixed number of inputs from a fixed seed. ---
fuzz() {
    TETHRIX_JOBS=$jobs tools/check/fuzz.sh
}

section "set-up" setup
if [ ${#failed[@]} -gt 0 ]; then
    echo "set-up failed; nothing was built" >&2
    exit 1
fi
section "lint" lint
section "build x86_64" build_arch x86_64
section "build i386" build_arch i386
section "build arm64" build_arch arm64
section "build windows" build_arch windows
section "build web" build_web
section "tests x86_64" test_arch x86_64
section "tests i386" test_i386
section "tests arm64" test_arm64
section "tests windows" test_windows
section "x87 guard" float_guard x87
section "fma guard" float_guard fma
section "sanitizers" sanitizers
section "fuzz" fuzz

print_timings
echo
[ ${#failed[@]} -eq 0 ] || echo "FAILED: ${failed[*]}"
echo "sections: $passed passed, ${#failed[@]} failed"
[ ${#failed[@]} -eq 0 ]
