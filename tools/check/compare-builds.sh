#!/usr/bin/env bash
# Runs tapes through the tethrix-replay of two builds (x86-64 and
# another: i386, arm64, the browser build, whose driver Node runs, or the
# Windows build, whose driver wine runs) and
# fails on the first output line that differs, naming the tape, the frame,
# both builds and both lines. Both drivers run from the repository root, where
# data/ lies, so they load the same assets. A build whose driver does not run
# on this machine by itself has a launcher that takes the driver's arguments:
# the browser build's of the driver's own name, the arm64 build's (under
# qemu-aarch64) and the Windows build's (under wine) in run/tethrix-replay,
# which is taken first.
# Usage: tools/check/compare-builds.sh X64_BUILD_DIR OTHER_BUILD_DIR TAPE...
# Exit status: 0 when every tape gives the same output, the same standard
# error and the same exit status in both builds; 1 at the first tape that
# does not; 2 on a usage error, a missing driver or an unreadable tape.
set -uo pipefail

if [ $# -lt 3 ]; then
    echo "usage: tools/check/compare-builds.sh X64_BUILD_DIR OTHER_BUILD_DIR TAPE..." >&2
    exit 2
fi
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

# The driver of a build directory, as an absolute path.
driver_of() {
    local dir=$1
    local driver
    if [ -d "$dir" ]; then
        driver=$(cd "$dir" && pwd)/tethrix-replay
        # A cross build runs its driver through the launcher in run/.
        [ -x "$dir/run/tethrix-replay" ] && driver=$(cd "$dir" && pwd)/run/tethrix-replay
        if [ -x "$driver" ]; then
            echo "$driver"
            return 0
        fi
    fi
    echo "compare-builds: no tethrix-replay in '$dir' (cmake --build $dir --target tethrix-replay)" >&2
    return 1
}
x64_driver=$(driver_of "$1") || exit 2
i386_driver=$(driver_of "$2") || exit 2
# The second build is named by its directory in the report: i386, arm64, wasm.
other_name=$(basename "$(cd "$2" && pwd)")
shift 2

tapes=()
for tape in "$@"; do
    if [ ! -f "$tape" ] || [ ! -r "$tape" ]; then
        echo "compare-builds: cannot read tape '$tape'" >&2
        exit 2
    fi
    tapes+=("$(cd "$(dirname "$tape")" && pwd)/$(basename "$tape")")
done

work=$(mktemp -d "${TMPDIR:-/tmp}/tethrix-compare.XXXXXX") || exit 2
trap 'rm -rf "$work"' EXIT

for tape in "${tapes[@]}"; do
    # The drivers read data/ from their working directory.
    (cd "$root" && exec "$x64_driver" "$tape" >"$work/x64.out" 2>"$work/x64.err")
    x64_status=$?
    (cd "$root" && exec "$i386_driver" "$tape" >"$work/i386.out" 2>"$work/i386.err")
    i386_status=$?

    if ! awk -v tape="compare-builds: $tape" -v a_file="$work/x64.out" \
        -v b_file="$work/i386.out" -v a_name=x86-64 -v b_name="$other_name" \
        -f "$root/tools/check/first-difference.awk"; then
        exit 1
    fi
    if ! cmp -s "$work/x64.err" "$work/i386.err"; then
        echo "compare-builds: $tape: standard error differs (< x86-64, > $other_name):"
        diff "$work/x64.err" "$work/i386.err" | head -n 10 | sed 's/^/  /'
        exit 1
    fi
    if [ "$x64_status" -ne "$i386_status" ]; then
        echo "compare-builds: $tape: exit status differs: x86-64 $x64_status, $other_name $i386_status"
        exit 1
    fi
    echo "compare-builds: $tape: the same $(wc -l <"$work/x64.out") lines, exit status $x64_status"
done
exit 0
