#!/bin/sh
# Reads CHANGELOG.md, the changelog kept by hand, and writes it in the forms
# the package needs. The file's releases are its "## VERSION - YYYY-MM-DD"
# sections, newest first; each holds "- " items whose continuation lines are
# indented by two spaces. Text before the first section is the file's own
# introduction and is left out. A line that fits none of this is an error
# naming the file and line, so that a slip is caught when CMake configures.
#
# Usage: changelog.sh latest CHANGELOG.md
#          prints "VERSION DATE" of the newest release
#        changelog.sh debian CHANGELOG.md PACKAGE MAINTAINER
#          prints the Debian changelog of a native package (changelog.gz)
#        changelog.sh appstream CHANGELOG.md
#          prints the <release> elements of the AppStream metadata
#        changelog.sh rpm CHANGELOG.md RELEASE MAINTAINER
#          prints the %changelog entries of the RPM package (package release
#          RELEASE of each version)
# Called by tools/packaging/CMakeLists.txt; the package test reads its output too.
set -eu

[ $# -ge 2 ] || { echo "usage: $0 latest|debian|appstream|rpm CHANGELOG.md [PACKAGE|RELEASE MAINTAINER]" >&2; exit 2; }
format=$1 file=$2
package=${3:-} maintainer=${4:-}
case "$format" in
    latest | appstream) ;;
    debian) [ -n "$package" ] && [ -n "$maintainer" ] || { echo "$0: debian needs PACKAGE and MAINTAINER" >&2; exit 2; } ;;
    rpm) [ -n "$package" ] && [ -n "$maintainer" ] || { echo "$0: rpm needs RELEASE and MAINTAINER" >&2; exit 2; } ;;
    *) echo "$0: unknown format '$format'" >&2; exit 2 ;;
esac
[ -r "$file" ] || { echo "$0: cannot read $file" >&2; exit 1; }

# Day and month names of the Debian dates must be English.
LC_ALL=C awk -v format="$format" -v package="$package" -v maintainer="$maintainer" '
function fail(message) {
    printf "%s:%d: %s\n", FILENAME, FNR, message > "/dev/stderr"
    failed = 1
    exit 1
}
function xml(text) {
    gsub(/&/, "\\&amp;", text)
    gsub(/</, "\\&lt;", text)
    gsub(/>/, "\\&gt;", text)
    return text
}
# The item being read is complete: write it.
function end_item() {
    if (item == "") return
    if (format == "appstream") printf "          <li>%s</li>\n", xml(item)
    item = ""
}
function begin_release(version, date,    command, rfc_date) {
    releases++
    if (format == "latest" && releases == 1) print version, date
    if (format == "debian") {
        if (releases > 1) print ""
        printf "%s (%s) unstable; urgency=medium\n\n", package, version
        # The date has been checked to be digits and dashes only.
        command = "date -u -R -d " date
        if ((command | getline rfc_date) <= 0) fail("date " date " is not a calendar date")
        close(command)
        trailer = " -- " maintainer "  " rfc_date
    }
    if (format == "rpm") {
        if (releases > 1) print ""
        command = "date -u -d " date " \"+%a %b %d %Y\""
        if ((command | getline rfc_date) <= 0) fail("date " date " is not a calendar date")
        close(command)
        # package holds the package release here.
        printf "* %s %s - %s-%s\n", rfc_date, maintainer, version, package
    }
    if (format == "appstream") {
        printf "    <release version=\"%s\" date=\"%s\">\n", version, date
        printf "      <description>\n        <ul>\n"
    }
}
function end_release() {
    if (!releases) return
    end_item()
    if (!items) fail("release " version " lists no changes")
    if (format == "debian") printf "\n%s\n", trailer
    if (format == "appstream") printf "        </ul>\n      </description>\n    </release>\n"
    items = 0
}
/^## / {
    end_release()
    if ($0 !~ /^## [0-9][0-9A-Za-z.+~]* - [0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]$/)
        fail("a release heading is \"## VERSION - YYYY-MM-DD\"")
    version = $2
    begin_release(version, $4)
    next
}
!releases { next }
/^$/ { end_item(); next }
/^- / {
    end_item()
    items++
    item = substr($0, 3)
    if (format == "debian") printf "  * %s\n", item
    if (format == "rpm") printf "- %s\n", item
    next
}
/^  [^ ]/ {
    if (item == "") fail("a continuation line follows no item")
    item = item " " substr($0, 3)
    if (format == "debian") printf "    %s\n", substr($0, 3)
    if (format == "rpm") printf "  %s\n", substr($0, 3)
    next
}
{ fail("a release holds only \"- \" items and their indented continuation lines") }
END {
    if (failed) exit 1
    end_release()
    if (failed) exit 1
    if (!releases) { printf "%s: no release section\n", FILENAME > "/dev/stderr"; exit 1 }
}
' "$file"
