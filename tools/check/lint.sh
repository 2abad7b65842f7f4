#!/usr/bin/env bash
# The lint check: every C++ file formatted as .clang-format says
# (clang-format-14, nothing rewritten), and every shell script clean under
# the shell linter, shellcheck, at its warning level (its info and style
# notes are advice, not findings). Prints each finding as FILE:LINE:COLUMN: ...,
# then the files that fail.
# Usage: tools/check/lint.sh [format|shell|all] [DIR]
#   all (the default) is both; DIR is the git work tree to check (default:
#   this repository), its files as git lists them.
#   To format a file as the check wants it: clang-format-14 -i FILE
# Exit status: 0 when clean, 1 at a finding, 2 on a usage error or a missing
# tool (tools/setup.sh test installs both).
set -uo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

which=${1:-all}
tree=${2:-$root}
case "$which" in
format | shell | all) ;;
*)
    echo "usage: tools/check/lint.sh [format|shell|all] [DIR]" >&2
    exit 2
    ;;
esac
cd "$tree" || exit 2
git rev-parse --is-inside-work-tree >/dev/null 2>&1 || {
    echo "lint: '$tree' is not a git work tree" >&2
    exit 2
}

failing=()
scratch=$(mktemp) || exit 2
trap 'rm -f "$scratch"' EXIT

# The C++ sources, in one run of clang-format: it names each file it would
# change in its findings.
check_format() {
    command -v clang-format-14 >/dev/null || {
        echo "lint: clang-format-14 is missing (tools/setup.sh test)" >&2
        return 2
    }
    local files=()
    mapfile -t files < <(git ls-files -- '*.cpp' '*.h')
    if [ ${#files[@]} -gt 0 ]; then
        clang-format-14 --style=file --dry-run --Werror "${files[@]}" >"$scratch" 2>&1
        grep -E '^[^ ]+:[0-9]+:[0-9]+: (error|warning):' "$scratch" | head -n 200
        local file
        while IFS= read -r file; do
            failing+=("$file (clang-format)")
        done < <(grep -oE '^[^ :]+:[0-9]+:[0-9]+: (error|warning):' "$scratch" | cut -d: -f1 | sort -u)
    fi
    echo "lint: clang-format: ${#files[@]} files checked"
}

# The shell scripts: *.sh, and the files without an extension whose first
# line runs a shell. -x with the script's own folder: what a script sources
# by its own path is read too.
check_shell() {
    command -v shellcheck >/dev/null || {
        echo "lint: shellcheck is missing (tools/setup.sh test)" >&2
        return 2
    }
    local files=() file
    while IFS= read -r file; do
        case "${file##*/}" in
        *.sh) files+=("$file") ;;
        *.*) ;;
        *)
            if [ -f "$file" ] && head -n1 "$file" | grep -qE '^#!.*[/ ](ba|da)?sh$'; then
                files+=("$file")
            fi
            ;;
        esac
    done < <(git ls-files)
    if [ ${#files[@]} -gt 0 ]; then
        shellcheck -S warning -f gcc -x --source-path=SCRIPTDIR "${files[@]}" >"$scratch" 2>&1
        cat "$scratch"
        while IFS= read -r file; do
            failing+=("$file (shellcheck)")
        done < <(grep -oE '^[^ :]+:[0-9]+:[0-9]+:' "$scratch" | cut -d: -f1 | sort -u)
    fi
    echo "lint: shellcheck: ${#files[@]} scripts checked"
}

if [ "$which" = format ] || [ "$which" = all ]; then
    check_format || exit 2
fi
if [ "$which" = shell ] || [ "$which" = all ]; then
    check_shell || exit 2
fi
if [ ${#failing[@]} -gt 0 ]; then
    echo "lint: ${#failing[@]} files fail:"
    printf '  %s\n' "${failing[@]}"
    exit 1
fi
echo "lint: clean"
exit 0
