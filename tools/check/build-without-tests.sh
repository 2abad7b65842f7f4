#!/usr/bin/env bash
# Builds the game the way a distribution packager does, with
# -DBUILD_TESTING=OFF, where the test dependencies are out of reach:
# GoogleTest's sources point at a missing folder, and CMake may not look up
# GoogleTest or Google Benchmark. Every default target must then configure
# and build, and afterwards no compiled file may have read a header of
# theirs and no link line may name a library of theirs or libFuzzer. A test
# dependency that creeps into the game's build fails here.
# Registered as CTest test build_without_tests (label package) by
# tools/packaging/CMakeLists.txt; also run by hand.
# Usage: tools/check/build-without-tests.sh SOURCE_DIR TREE [TOOLCHAIN_FILE]
#   TREE is made afresh (removed first). TETHRIX_JOBS sets the build's
#   parallelism (default 4).
set -euo pipefail

fail() { echo "build-without-tests: FAIL: $*" >&2; exit 1; }

[ $# -ge 2 ] && [ $# -le 3 ] || { echo "usage: $0 SOURCE_DIR TREE [TOOLCHAIN_FILE]" >&2; exit 2; }
source_dir=$(cd "$1" && pwd)
tree=$2
toolchain=${3:-}
jobs=${TETHRIX_JOBS:-4}

# The programs that a build without tests must still give, wherever in the
# tree they lie.
programs=(tethrix tethrix-replay tethrix-make-assets)
# What only the tests may use: GoogleTest's and Google Benchmark's headers
# and libraries, libFuzzer.
forbidden='googletest|/gtest/|/gmock/|/benchmark/|libgtest|libgmock|libbenchmark|-lgtest|-lgmock|-lbenchmark|-fsanitize=fuzzer'

rm -rf "$tree"
mkdir -p "$tree"
tree=$(cd "$tree" && pwd)
options=(
  -DBUILD_TESTING=OFF
  -DTETHRIX_WERROR=ON
  -DTETHRIX_GOOGLETEST_DIR="$tree/no-googletest"
  -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON
  -DCMAKE_DISABLE_FIND_PACKAGE_GMock=ON
  -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON
)
[ -n "$toolchain" ] && options+=(-DCMAKE_TOOLCHAIN_FILE="$toolchain")

cmake -S "$source_dir" -B "$tree" "${options[@]}" >"$tree/configure.log" 2>&1 ||
  { cat "$tree/configure.log" >&2; fail "configuring with -DBUILD_TESTING=OFF failed"; }
cmake --build "$tree" -j"$jobs" >"$tree/build.log" 2>&1 ||
  { tail -n 60 "$tree/build.log" >&2; fail "building with -DBUILD_TESTING=OFF failed"; }

for program in "${programs[@]}"; do
  [ -n "$(find "$tree" -name "$program" -type f -executable -print -quit)" ] ||
    fail "the build without tests did not make $program"
done

# The compiler's dependency files list every header each object read; the
# link lines list every library.
mapfile -t records < <(find "$tree" -path '*/CMakeFiles/*' \( -name '*.o.d' -o -name link.txt \))
[ ${#records[@]} -gt 0 ] || fail "no dependency files or link lines found in $tree"
if hits=$(grep -lE "$forbidden" "${records[@]}"); then
  for record in $hits; do
    echo "$record:" >&2
    grep -oE "[^ ]*($forbidden)[^ ]*" "$record" | sort -u | sed 's/^/    /' >&2
  done
  fail "the build without tests uses a test dependency (above)"
fi
echo "build-without-tests: ${#records[@]} dependency files and link lines, no test dependency"
