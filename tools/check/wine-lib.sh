# shellcheck shell=bash
# What the checks that run the Windows build's programs under wine share,
# sourced once `root` (the repository) is set: the prefix, WINEPREFIX
# (default: build/windows-wine of this tree), and wine kept from printing its
# own lines and from asking for .NET and a browser engine.
export WINEPREFIX=${WINEPREFIX:-$root/build/windows-wine}
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

# wine_launcher EXE [WORKDIR]: makes the folder $launcher_dir and in it
# $launcher, a script that runs EXE under wine with its arguments, from
# WORKDIR when one is given: the e2e helpers run a program by its path.
wine_launcher() {
    launcher_dir=$(mktemp -d "${TMPDIR:-/tmp}/tethrix-wine.XXXXXX") || exit 1
    launcher=$launcher_dir/tethrix
    {
        echo '#!/usr/bin/env bash'
        if [ -n "${2:-}" ]; then printf 'cd %q || exit 1\n' "$2"; fi
        printf 'exec wine %q "$@"\n' "$1"
    } >"$launcher"
    chmod +x "$launcher"
}

# wine_fresh_server: ends a wine server left from earlier programs, which
# would hand this check's windows to a display (or a sound server) that has
# gone, and waits until it has gone.
wine_fresh_server() {
    wineserver -k 2>/dev/null
    wineserver -w
}
