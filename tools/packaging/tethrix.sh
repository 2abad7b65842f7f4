#!/bin/sh
# Launcher of Tethrix, installed twice: as games/tethrix, which runs the game
# lib/games/tethrix/tethrix, and as games/tethrix-replay, which runs the
# headless replay lib/games/tethrix/tethrix-replay; the launcher's own name
# says which. Both programs read data/ from the working directory, so the
# launcher changes to share/games/tethrix of the installation it belongs to
# and then runs the program in its own place, with the arguments and the exit
# status passed through unchanged, and the directory it was started from in
# TETHRIX_START_DIRECTORY. The installation is found from the launcher's own
# resolved path (symlinks followed), so a tree unpacked anywhere works, also
# under a path with spaces. tools/packaging/CMakeLists.txt installs them in these
# places.

# The "x" keeps command substitution from eating trailing newlines of the path.
self=$(readlink -f -- "$0" && echo x) || exit 1
self=${self%?x}
games_dir=${self%/*}
prefix=${games_dir%/*}
case ${self##*/} in
tethrix-replay) program=tethrix-replay ;;
*) program=tethrix ;;
esac

# Tape files named on the command line (tethrix --record and --play,
# tethrix-replay's script) are meant relative to where the command was
# started, not to the data directory: the programs take relative ones from
# this directory.
TETHRIX_START_DIRECTORY=$PWD
export TETHRIX_START_DIRECTORY

cd -- "$prefix/share/games/tethrix" || {
    echo "$program: cannot enter the data directory '$prefix/share/games/tethrix'" >&2
    exit 1
}
exec "$prefix/lib/games/tethrix/$program" "$@"
