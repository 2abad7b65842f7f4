// Where relative tape names are meant: the installed commands
// (games/tethrix and games/tethrix-replay, tools/packaging/tethrix.sh) start their
// program in the data directory, and pass the directory they were started
// from in TETHRIX_START_DIRECTORY; only they set it. tethrix and
// tethrix-replay take a relative name given on their command line from
// there. Main thread, at start-up.
#pragma once

// `path` itself when it is absolute, empty, or no start directory is set;
// otherwise the start directory joined with it, in memory kept for the whole
// run (the path is as long-lived as the command line's).
const char* path_from_start_directory(const char* path);
