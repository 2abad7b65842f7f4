#!/usr/bin/env bash
# Tests of tools/check/compare-builds.sh against two stand-in drivers: a comparison
# that reports success on outputs that differ would make every determinism
# test pass vacuously. Each case gives the two drivers' output, standard error
# and exit status and expects compare-builds' status and report.
# Usage: tests/tools/compare-builds-test.sh (from anywhere; no build needed)
set -uo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/tethrix-compare-test.XXXXXX") || exit 2
trap 'rm -rf "$work"' EXIT
echo "0.016666667 -" >"$work/one.tape"

# A stand-in build directory whose driver prints OUT (with \n escapes) to
# standard output, ERR to standard error, and exits with STATUS.
make_build() {
    local dir=$1 out=$2 err=$3 status=$4
    mkdir -p "$dir"
    cat >"$dir/tethrix-replay" <<DRIVER
#!/bin/sh
printf '$out'
printf '$err' >&2
exit $status
DRIVER
    chmod +x "$dir/tethrix-replay"
}

F1='frame 1 mode 1 hash 01\n'
F2='frame 2 mode 1 hash 02\n'
F2X='frame 2 mode 1 hash ff\n'

failures=0
# name | x86-64 out | err | status | other build's out | err | status | expected status | expected text
# (the other build is named by its directory, arm64 here)
while IFS='|' read -r name a_out a_err a_status b_out b_err b_status want want_text; do
    [ -z "$name" ] && continue
    rm -rf "$work/a" "$work/arm64"
    make_build "$work/a" "$a_out" "$a_err" "$a_status"
    make_build "$work/arm64" "$b_out" "$b_err" "$b_status"
    report=$("$root/tools/check/compare-builds.sh" "$work/a" "$work/arm64" "$work/one.tape" 2>&1)
    got=$?
    if [ "$got" -ne "$want" ] || ! grep -qF -- "$want_text" <<<"$report"; then
        echo "FAIL $name: status $got (want $want), report:"
        echo "$report" | sed 's/^/    /'
        echo "  (wanted it to contain: $want_text)"
        failures=$((failures + 1))
    else
        echo "ok   $name"
    fi
done <<CASES
same output|${F1}${F2}quit\n||0|${F1}${F2}quit\n||0|0|the same 3 lines
hash differs|${F1}${F2}||0|${F1}${F2X}||0|1|frame 2 differs
the other build is named|${F1}${F2}||0|${F1}${F2X}||0|1|arm64:  frame 2 mode 1 hash ff
sound line only in one|${F1}play jump\n${F2}||0|${F1}${F2}||0|1|frame 2 differs (output line 2)
one output ends early|${F1}${F2}||0|${F1}||0|1|(no more output)
standard error differs|${F1}|Failed to load\n|0|${F1}||0|1|standard error differs
exit status differs|${F1}||0|${F1}||1|1|exit status differs: x86-64 0, arm64 1
CASES

# A cross build's driver runs through its launcher run/tethrix-replay, not
# directly: here the program itself would print something else.
rm -rf "$work/arm64"
make_build "$work/arm64" "${F2X}" "" 0
make_build "$work/launched" "${F1}" "" 0
mkdir -p "$work/arm64/run"
mv "$work/launched/tethrix-replay" "$work/arm64/run/tethrix-replay"
report=$("$root/tools/check/compare-builds.sh" "$work/a" "$work/arm64" "$work/one.tape" 2>&1)
if [ $? -ne 0 ]; then
    echo "FAIL launcher: the program was run instead of run/tethrix-replay: $report"
    failures=$((failures + 1))
else
    echo "ok   launcher"
fi

# A missing driver is a usage error, not a pass.
report=$("$root/tools/check/compare-builds.sh" "$work/a" "$work/nowhere" "$work/one.tape" 2>&1)
if [ $? -ne 2 ]; then
    echo "FAIL missing driver: not status 2: $report"
    failures=$((failures + 1))
else
    echo "ok   missing driver"
fi

[ $failures -eq 0 ] || { echo "$failures case(s) failed"; exit 1; }
