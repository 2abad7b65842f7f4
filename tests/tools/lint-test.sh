#!/usr/bin/env bash
# The lint check against a scratch git tree with the project's .clang-format:
# a clean tree passes, and each kind of finding fails it and is listed by
# file, the shell scripts without an extension (in a dotted folder too)
# included.
# Usage: tests/tools/lint-test.sh (from anywhere; no build needed)
set -uo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
lint=$root/tools/check/lint.sh
work=$(mktemp -d) || exit 2
trap 'rm -rf "$work"' EXIT
failed=0

fail() {
    echo "FAIL: $*"
    failed=1
}

# A tree of clean files; each case adds one file and commits nothing (git
# lists files once added).
make_tree() {
    rm -rf "$work/tree"
    mkdir -p "$work/tree/.ci"
    cd "$work/tree" || exit 2
    git init -q .
    cp "$root/.clang-format" .
    printf 'int twice(int x)\n{\n    return 2 * x;\n}\n' >clean.cpp
    printf '#!/usr/bin/env bash\necho "clean: $#"\n' >clean.sh
    git add .
}

# name|mode|the file to add|its text (printf escapes)|the status|what the
# listing must hold. The scripts' "$1" is the fixtures' own text.
# shellcheck disable=SC2016
cases=(
    'clean tree|all|||0|lint: clean'
    'misformatted C++|all|bad.cpp|int  twice(int x) { return 2*x; }\n|1|bad.cpp (clang-format)'
    'misformatted header|format|bad.h|int  twice(int x);\n|1|bad.h (clang-format)'
    'script finding|all|bad.sh|#!/bin/sh\nfor f in "$*"; do rm "$f"; done\n|1|bad.sh (shellcheck)'
    'script without an extension|shell|.ci/run|#!/usr/bin/env bash\ncd $1\n|1|.ci/run (shellcheck)'
    'format only leaves scripts|format|bad.sh|#!/bin/sh\nrm $1\n|0|lint: clean'
)
for entry in "${cases[@]}"; do
    IFS='|' read -r name mode file text want_status want_line <<<"$entry"
    make_tree
    if [ -n "$file" ]; then
        printf '%b' "$text" >"$file"
        git add "$file"
    fi
    out=$("$lint" "$mode" "$work/tree" 2>&1)
    status=$?
    if [ "$status" != "$want_status" ]; then
        fail "$name: status $status, not $want_status:"
        echo "$out"
    elif ! grep -qF -- "$want_line" <<<"$out"; then
        fail "$name: no line '$want_line' in:"
        echo "$out"
    else
        echo "ok   $name"
    fi
done

# Not a git tree: a usage error, not a pass.
"$lint" all "$work/nowhere" >/dev/null 2>&1
status=$?
[ "$status" = 2 ] || fail "a missing tree gave status $status, not 2"

exit "$failed"
