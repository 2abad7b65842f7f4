#!/usr/bin/env bash
# Builds the RPM package from source as Fedora does, with the build recipe
# that a Linux build directory's CMake wrote (BUILD/tools/packaging/tethrix.spec), and
# checks it:
#   the source tarball tethrix-VERSION.tar.gz of the tree's tracked files;
#   rpmbuild -ba in a scratch top directory (%prep, %build, %install, and
#     %check, which runs the unit suite); the BuildRequires are Fedora's
#     names, which this machine's rpm database does not hold: --nodeps;
#   rpmlint of the binary and the source package: no error but the missing
#     signature (with rpmlint.toml beside this script, see there);
#   the header: name, version, a release that ends in the distribution's
#     tag, the licence, summary, URL, description and changelog; the files:
#     owned by root, the commands in /usr/bin, the licence marked as such,
#     one launcher (tethrix-replay a link to it);
#   installed into a scratch root (rpm --root, without dependencies): the
#     commands from its /usr/bin, as the desktop entry's Exec finds them on
#     PATH: --version, tethrix-replay replaying a tape named relative to an
#     unrelated directory to its golden output, and a headless start of the
#     game (the start-up lines, then status 1 with the line that there is
#     no display to show the window on).
# Prints the glibc version the programs need (their symbol versions).
# TETHRIX_JOBS: the parallelism of the package's build and tests (default 4).
# Registered as CTest test package_rpm (label package); also run by hand.
# Usage: tools/check/rpm-test.sh BUILD_DIR
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build=$(realpath "${1:?usage: rpm-test.sh BUILD_DIR}")
jobs=${TETHRIX_JOBS:-4}
fail() { echo "rpm-test: FAIL: $*" >&2; exit 1; }

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$build/CMakeCache.txt")
[ -n "$version" ] || fail "no project version in $build/CMakeCache.txt"
repo=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$build/CMakeCache.txt")
[ -d "$repo" ] || fail "cannot find the source directory of $build"
spec=$build/tools/packaging/tethrix.spec
[ -f "$spec" ] || fail "no $spec (CMake writes it when it configures)"

work=$(mktemp -d "${TMPDIR:-/tmp}/tethrix-rpm.XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT
# rpmbuild's top directory, in the build directory: the packages stay there.
top=$build/rpmbuild
rm -rf "$top"
mkdir -p "$top/SOURCES"

# The source tarball: every tracked file of the tree as it is now, under
# tethrix-VERSION/.
tarball=$top/SOURCES/tethrix-$version.tar.gz
git -C "$repo" ls-files -z >"$work/tracked" || fail "$repo is not a git checkout"
tar -C "$repo" --null -T "$work/tracked" --transform "s|^|tethrix-$version/|" \
    --owner=0 --group=0 --numeric-owner --sort=name -czf "$tarball" ||
    fail "cannot make the source tarball"

# The distribution's tag, which the release must end in.
dist=.tethrixtest
# The packager is the build system's to name, as Fedora's does. This
# machine's rpm makes no debuginfo packages, so the compiler's flags leave
# the debug information out (a third of the compile time).
if ! rpmbuild -ba --nodeps --define "_topdir $top" --define "dist $dist" \
    --define "packager Tethrix maintainers <maintainers@users.noreply.c-seed-d86918a4.example>" \
    --define "optflags -O2" --define "_smp_build_ncpus $jobs" "$spec" >"$top/rpmbuild.log" 2>&1; then
    tail -n 60 "$top/rpmbuild.log" >&2
    fail "rpmbuild -ba failed"
fi
grep -q 'tests passed' "$top/rpmbuild.log" || fail "%check ran no unit suite"
echo "rpm-test: %check: $(grep 'tests passed' "$top/rpmbuild.log" | tail -n 1)"
arch=$(uname -m)
package=$top/RPMS/$arch/tethrix-$version-1$dist.$arch.rpm
source_package=$top/SRPMS/tethrix-$version-1$dist.src.rpm
[ -f "$package" ] || fail "no $(basename "$package"): $(cd "$top" && find RPMS SRPMS -name '*.rpm')"
[ -f "$source_package" ] || fail "no $(basename "$source_package")"

# rpmlint: no error but the signature that a local build never has.
rpmlint --config "$here/rpmlint.toml" "$package" "$source_package" >"$work/lint" 2>&1
errors=$(grep ': E: ' "$work/lint" | grep -v ': E: no-signature')
[ -z "$errors" ] || fail "rpmlint: $errors"
grep -q 'packages and [0-9]* specfiles checked' "$work/lint" || fail "rpmlint did not run: $(cat "$work/lint")"
echo "rpm-test: rpmlint: $(grep -c ': W: ' "$work/lint") warnings, no error but the missing signature"

query() { rpm -qp --queryformat "$1" "$package" 2>/dev/null; }
[ "$(query '%{NAME} %{VERSION} %{RELEASE}')" = "tethrix $version 1$dist" ] ||
    fail "name, version, release: $(query '%{NAME} %{VERSION} %{RELEASE}')"
[ "$(query '%{LICENSE}')" = MIT ] || fail "licence: $(query '%{LICENSE}')"
[ -n "$(query '%{SUMMARY}')" ] || fail "no summary"
[[ "$(query '%{URL}')" == https://* ]] || fail "URL: $(query '%{URL}')"
[[ "$(query '%{DESCRIPTION}')" == *rope* ]] || fail "description: $(query '%{DESCRIPTION}')"
[ -n "$(query '%{CHANGELOGTEXT}')" ] || fail "no changelog"

rpm -qp --queryformat '[%{FILEUSERNAME}:%{FILEGROUPNAME} %{FILENAMES}\n]' "$package" >"$work/owners"
grep -v '^root:root ' "$work/owners" && fail "files not owned by root"
rpm -qlp "$package" >"$work/files"
# The package owns its own folders and no shared one (/usr/bin, the icon
# theme's ...); rpm's own build-id links aside.
rpm -qlvp "$package" | awk '$1 ~ /^d/ { print $NF }' | grep -v '^/usr/lib/\.build-id' |
    sed "s/-$version\$//" | LC_ALL=C sort >"$work/dirs"
expected_dirs="/usr/libexec/tethrix
/usr/share/doc/tethrix
/usr/share/licenses/tethrix
/usr/share/tethrix
/usr/share/tethrix/data"
[ "$(cat "$work/dirs")" = "$expected_dirs" ] || fail "owned folders: $(diff <(echo "$expected_dirs") "$work/dirs")"
for f in /usr/bin/tethrix /usr/bin/tethrix-replay /usr/libexec/tethrix/tethrix \
    /usr/libexec/tethrix/tethrix-replay /usr/share/tethrix/data/planet.png; do
    grep -qx "$f" "$work/files" || fail "the package has no $f"
done
grep -q '^/usr/games' "$work/files" && fail "the package has files in /usr/games, which is not on Fedora's PATH"
[ "$(rpm -qp --licensefiles "$package" | sed 's|.*/||')" = LICENSE ] || fail "LICENSE is not the package's %license"
[ "$(query '[%{FILENAMES} %{FILELINKTOS}\n]' | grep '^/usr/bin/tethrix-replay ')" = "/usr/bin/tethrix-replay tethrix" ] ||
    fail "/usr/bin/tethrix-replay is not a link to the one launcher /usr/bin/tethrix"

# Installed into a scratch root, its commands found on PATH there.
scratch=$work/root
mkdir -p "$scratch"
rpm --root "$scratch" --dbpath "$scratch/db" -i --nodeps "$package" >"$work/install" 2>&1 ||
    fail "rpm -i: $(cat "$work/install")"
bin=$scratch/usr/bin
[ -x "$bin/tethrix" ] || fail "no executable /usr/bin/tethrix in the scratch root"
exec_line=$(sed -n 's/^Exec=//p' "$scratch"/usr/share/applications/*.desktop)
[ "$exec_line" = tethrix ] || fail "the desktop entry's Exec is '$exec_line'"
mkdir -p "$work/elsewhere"
cd "$work/elsewhere" || exit 1
[ "$(PATH="$bin:$PATH" "$exec_line" --version 2>&1)" = "tethrix $version" ] ||
    fail "tethrix --version said '$(PATH="$bin:$PATH" tethrix --version 2>&1)'"

# The README's "tethrix-replay run.tape": the committed jump tape replays
# to its golden output; the installed program loads the real pictures, whose
# sizes enter the state's hash, so every line but the hashes must agree.
cp "$repo/tests/replays/jump.tape" run.tape
status=0
PATH="$bin:$PATH" tethrix-replay run.tape >"$work/replay.out" 2>"$work/replay.err" || status=$?
without_hashes() { sed 's/ hash [0-9a-f]*$//' "$1"; }
if [ "$status" != 0 ] || [ -s "$work/replay.err" ] ||
    ! diff <(without_hashes "$repo/tests/replays/jump.golden") <(without_hashes "$work/replay.out") >"$work/replay.diff"; then
    cat "$work/replay.err" >&2
    head -n 20 "$work/replay.diff" >&2
    fail "the installed tethrix-replay did not replay run.tape as its golden (status $status)"
fi

status=0
PATH="$bin:$PATH" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 60 tethrix \
    >"$work/stdout" 2>"$work/stderr" || status=$?
if [ "$status" != 1 ] || ! grep -qx "u8 :1" "$work/stdout" || ! grep -q 'no display' "$work/stderr"; then
    echo "--- stdout" >&2; cat "$work/stdout" >&2
    echo "--- stderr" >&2; cat "$work/stderr" >&2
    fail "the installed program did not start up to the display (status $status, expected 1)"
fi

# The newest glibc symbol version the two programs use.
glibc=$(objdump -T "$scratch/usr/libexec/tethrix/tethrix" "$scratch/usr/libexec/tethrix/tethrix-replay" |
    grep -o 'GLIBC_[0-9.]*' | sed 's/GLIBC_//' | sort -u -V | tail -n 1)
echo "rpm-test: the programs need glibc $glibc or newer"
echo "rpm-test: $(basename "$package") and $(basename "$source_package") pass"
