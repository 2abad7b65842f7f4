#!/usr/bin/env bash
# Builds the RPM package of a Linux build directory (cpack -G RPM in it) and
# checks it: rpmlint with no error but the two that a local build always
# has (no signature, no packager); the header's name, version, licence,
# summary, URL and description; every file owned by root, the package owning
# only its own folders; then installed into a scratch root (rpm --root,
# without dependencies) and started there through its launcher: --version,
# and a headless start (the start-up lines, then status 1 with the line that
# there is no display to show the window on).
# Registered as CTest test package_rpm (label package); also run by hand.
# Usage: tools/check/rpm-test.sh BUILD_DIR
set -uo pipefail
build=$(realpath "${1:?usage: rpm-test.sh BUILD_DIR}")
fail() { echo "rpm-test: FAIL: $*" >&2; exit 1; }

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$build/CMakeCache.txt")
[ -n "$version" ] || fail "no project version in $build/CMakeCache.txt"
rm -f "$build"/tethrix-*.rpm
(cd "$build" && cpack -G RPM >"$build/cpack-rpm.log" 2>&1) || { cat "$build/cpack-rpm.log" >&2; fail "cpack -G RPM failed"; }
package=$(ls "$build"/tethrix-"$version"-1.*.rpm 2>/dev/null | head -n 1)
[ -n "$package" ] || fail "no tethrix-$version-1.<arch>.rpm in $build"

work=$(mktemp -d "${TMPDIR:-/tmp}/tethrix-rpm.XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT

# rpmlint: errors other than the unsigned package and the missing packager fail.
rpmlint "$package" >"$work/lint" 2>&1
errors=$(grep ': E: ' "$work/lint" | grep -v -e ': E: no-signature' -e ': E: no-packager-tag')
[ -z "$errors" ] || fail "rpmlint: $errors"
echo "rpm-test: rpmlint: $(grep -c ': W: ' "$work/lint") warnings, no error but the unsigned package and the missing packager"

query() { rpm -qp --queryformat "$1" "$package" 2>/dev/null; }
[ "$(query '%{NAME} %{VERSION} %{RELEASE}')" = "tethrix $version 1" ] || fail "name, version, release: $(query '%{NAME} %{VERSION} %{RELEASE}')"
[ "$(query '%{LICENSE}')" = MIT ] || fail "licence: $(query '%{LICENSE}')"
[ -n "$(query '%{SUMMARY}')" ] || fail "no summary"
# (Read whole before grep: a grep -q that stops early would fail the pipe.)
[[ "$(query '%{URL}')" == https://* ]] || fail "URL: $(query '%{URL}')"
[[ "$(query '%{DESCRIPTION}')" == *rope* ]] || fail "description: $(query '%{DESCRIPTION}')"
[ -n "$(query '%{CHANGELOGTEXT}')" ] || fail "no changelog"

# Owners, and the folders the package claims.
rpm -qp --queryformat '[%{FILEUSERNAME}:%{FILEGROUPNAME} %{FILENAMES}\n]' "$package" >"$work/owners"
grep -v '^root:root ' "$work/owners" && fail "files not owned by root"
rpm -qlvp "$package" | awk '$1 ~ /^d/ { print $NF }' | LC_ALL=C sort >"$work/dirs"
expected_dirs="/usr/lib/games/tethrix
/usr/share/doc/tethrix
/usr/share/games/tethrix
/usr/share/games/tethrix/data"
[ "$(cat "$work/dirs")" = "$expected_dirs" ] || fail "owned folders: $(diff <(echo "$expected_dirs") "$work/dirs")"
rpm -qlp "$package" >"$work/files"
grep -qx /usr/games/tethrix "$work/files" || fail "no launcher /usr/games/tethrix"

# Installed into a scratch root and started there.
scratch=$work/root
mkdir -p "$scratch"
rpm --root "$scratch" --dbpath "$scratch/db" -i --nodeps "$package" >"$work/install" 2>&1 ||
    fail "rpm -i: $(cat "$work/install")"
launcher=$scratch/usr/games/tethrix
[ -x "$launcher" ] || fail "no executable launcher in the scratch root"
[ "$("$launcher" --version 2>&1)" = "tethrix $version" ] || fail "--version said '$("$launcher" --version 2>&1)'"
status=0
(cd "$work" && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 60 "$launcher") \
    >"$work/stdout" 2>"$work/stderr" || status=$?
if [ "$status" != 1 ] || ! grep -qx "u8 :1" "$work/stdout" || ! grep -q 'no display' "$work/stderr"; then
    echo "--- stdout" >&2; cat "$work/stdout" >&2
    echo "--- stderr" >&2; cat "$work/stderr" >&2
    fail "the installed program did not start up to the display (status $status, expected 1)"
fi
echo "rpm-test: $(basename "$package") passes"
