#!/bin/sh
# Runs tethrix-replay on a script and checks what it did.
# usage: check-replay.sh DRIVER SCRIPT STATUS PATTERNS [STDERR_PATTERN]
#   STATUS          the exit status expected
#   PATTERNS        a file of extended regular expressions, one per expected
#                   line of standard output, matched whole and in order
#   STDERR_PATTERN  an extended regular expression standard error must match
set -u
driver=$1 script=$2 status=$3 patterns=$4 stderr_pattern=${5:-}
out=$(mktemp) err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
"$driver" "$script" >"$out" 2>"$err"
got=$?
fail=0
if [ "$got" -ne "$status" ]; then
    echo "exit status $got, expected $status"; fail=1
fi
expected_lines=$(grep -c '' "$patterns")
got_lines=$(grep -c '' "$out")
if [ "$got_lines" -ne "$expected_lines" ]; then
    echo "$got_lines lines of output, expected $expected_lines"; fail=1
fi
n=0
exec 3<"$patterns" 4<"$out"
while IFS= read -r pattern <&3; do
    n=$((n + 1))
    IFS= read -r line <&4 || line=""
    if ! printf '%s\n' "$line" | grep -Eqx -- "$pattern"; then
        echo "line $n: '$line' does not match '$pattern'"; fail=1
    fi
done
exec 3<&- 4<&-
if [ -n "$stderr_pattern" ] && ! grep -Eq -- "$stderr_pattern" "$err"; then
    echo "standard error does not match '$stderr_pattern':"; cat "$err"; fail=1
fi
if [ "$fail" -ne 0 ]; then
    echo "--- output:"; cat "$out"
fi
exit "$fail"
