// See start_directory.h.
#include "shells/shared/start_directory.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Resolves a name against an environment variable, returning either the caller's own pointer or a
// new block, so the result must not be freed.
const char* path_from_start_directory(const char* path)
{
    const char* start = getenv("TETHRIX_START_DIRECTORY");
    if (path[0] == '/' || path[0] == '\0' || start == nullptr || start[0] == '\0') {
        return path;
    }
    // One byte for the slash and one for the terminator: "/tmp" with "a.tape" takes 4 + 1 + 6 + 1
    // = 12.
    const size_t size = strlen(start) + 1 + strlen(path) + 1;
    char* joined = static_cast<char*>(malloc(size)); // kept for the whole run
    if (joined == nullptr) {
        return path;
    }
    snprintf(joined, size, "%s/%s", start, path);
    return joined;
}
