#!/usr/bin/env bash
# Replaces the lines between two marker lines of a document with the lines
# of a file, keeping the markers; what lies outside them stays as it was.
# Used by tests/bench/bench.sh and tests/bench/startup-cost.sh to write their tables
# into a document (docs/performance.md). Fails, leaving the document untouched, when either marker
# line is missing; the document is rewritten only once the new text is whole.
# Usage: tools/doc/replace-between-markers.sh DOCUMENT BEGIN_LINE END_LINE FILE
set -euo pipefail
doc=$1 begin=$2 end=$3 table=$4

if ! grep -qF -- "$begin" "$doc" || ! grep -qF -- "$end" "$doc"; then
    echo "$(basename "$0" .sh): $doc lacks the lines $begin and $end" >&2
    exit 1
fi
new=$(mktemp)
trap 'rm -f "$new"' EXIT
awk -v begin="$begin" -v end="$end" -v table="$table" '
    $0 == begin { print; while ((getline line < table) > 0) print line; skip = 1; next }
    $0 == end { skip = 0 }
    !skip { print }
' "$doc" >"$new"
cp "$new" "$doc"
