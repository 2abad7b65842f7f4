#!/usr/bin/env bash
# Checks or rewrites the golden outputs of the tapes in tests/replays/:
# NAME.golden is exactly what tethrix-replay prints for NAME.tape (a tape
# named NAME.tape reads the same). A changed line is reported with its
# frame, so an unintended change of the game's behaviour shows where it starts.
# Usage: tools/check/goldens.sh check|update BUILD_DIR [TAPE...]
#   check   compares every tape that has a golden (or the TAPEs given)
#   update  writes every existing golden again (or the goldens of the TAPEs
#           given, new ones included) from this build's output; review the
#           diff before committing it
# The driver runs in a scratch directory whose data/ is empty, so every image
# and sound is the loaders' substitute: the goldens follow the game's rules,
# not the pictures and clips, which may be redrawn freely.
# Exit status: 0 when all match (or were written), 1 at a difference, 2 on a
# usage error or a missing driver.
set -uo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
usage() {
    echo "usage: tools/check/goldens.sh check|update BUILD_DIR [TAPE...]" >&2
    exit 2
}
[ $# -ge 2 ] || usage
mode=$1
[ "$mode" = check ] || [ "$mode" = update ] || usage
driver=$(cd "$2" 2>/dev/null && pwd)/tethrix-replay
# A cross build runs its driver through the launcher in run/.
[ -x "$2/run/tethrix-replay" ] && driver=$(cd "$2" && pwd)/run/tethrix-replay
if [ ! -x "$driver" ]; then
    echo "goldens: no tethrix-replay in '$2' (cmake --build $2 --target tethrix-replay)" >&2
    exit 2
fi
shift 2

tapes=()
if [ $# -gt 0 ]; then
    for tape in "$@"; do
        tapes+=("$(cd "$(dirname "$tape")" 2>/dev/null && pwd)/$(basename "$tape")")
    done
else
    for tape in "$root"/tests/replays/*.tape; do
        if [ -f "${tape%.tape}.golden" ]; then
            tapes+=("$tape")
        fi
    done
fi
if [ ${#tapes[@]} -eq 0 ]; then
    echo "goldens: no tapes with goldens in tests/replays/" >&2
    exit 2
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/tethrix-goldens.XXXXXX") || exit 2
trap 'rm -rf "$work"' EXIT
mkdir "$work/data"

for tape in "${tapes[@]}"; do
    golden=${tape%.tape}
    golden=${golden%.tape}.golden
    if [ ! -f "$tape" ]; then
        echo "goldens: cannot read tape '$tape'" >&2
        exit 2
    fi
    (cd "$work" && exec "$driver" "$tape" >"$work/out" 2>/dev/null)
    status=$?
    if [ "$status" -ne 0 ]; then
        echo "goldens: $tape: tethrix-replay ended with status $status" >&2
        exit 1
    fi
    if [ "$mode" = update ]; then
        cp "$work/out" "$golden" || exit 2
        echo "goldens: wrote ${golden#"$root"/}"
        continue
    fi
    if [ ! -f "$golden" ]; then
        echo "goldens: $tape has no golden ${golden#"$root"/}" >&2
        exit 2
    fi
    if ! awk -v tape="goldens: ${tape#"$root"/}" -v a_file="$golden" -v b_file="$work/out" \
        -v a_name=golden -v b_name=now -f "$root/tools/check/first-difference.awk"; then
        echo "  (if the change is intended: tools/check/goldens.sh update BUILD_DIR)"
        exit 1
    fi
    echo "goldens: ${tape#"$root"/}: matches, $(wc -l <"$golden") lines"
done
exit 0
