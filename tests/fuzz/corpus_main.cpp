// The corpus runner for builds without libFuzzer: runs every file named on
// the command line, or found in a directory named there, through the
// target's LLVMFuzzerTestOneInput once, in name order. CTest uses it to keep
// each seed and each input that once found a fault passing in both builds.
// Prints the number of inputs run; a fault aborts like under the fuzzer.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "api/types.h"

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size);

static bool read_file(const std::string& path, std::vector<u8>* bytes)
{
    FILE* file = fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return false;
    }
    bytes->clear();
    u8 buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof(buffer), file)) > 0) {
        bytes->insert(bytes->end(), buffer, buffer + n);
    }
    bool ok = !ferror(file);
    fclose(file);
    return ok;
}

int main(int argc, char** argv)
{
    std::vector<std::string> paths;
    for (int i = 1; i < argc; ++i) {
        struct stat info;
        if (stat(argv[i], &info) != 0) {
            fprintf(stderr, "corpus: no such file or directory '%s'\n", argv[i]);
            return 1;
        }
        if (!S_ISDIR(info.st_mode)) {
            paths.push_back(argv[i]);
            continue;
        }
        DIR* dir = opendir(argv[i]);
        if (dir == nullptr) {
            fprintf(stderr, "corpus: cannot read '%s'\n", argv[i]);
            return 1;
        }
        while (dirent* entry = readdir(dir)) {
            if (entry->d_name[0] != '.') {
                paths.push_back(std::string(argv[i]) + "/" + entry->d_name);
            }
        }
        closedir(dir);
    }
    std::sort(paths.begin(), paths.end());
    if (paths.empty()) {
        fprintf(stderr, "corpus: no inputs\n");
        return 1;
    }
    std::vector<u8> bytes;
    for (const std::string& path : paths) {
        if (!read_file(path, &bytes)) {
            fprintf(stderr, "corpus: cannot read '%s'\n", path.c_str());
            return 1;
        }
        static const u8 empty = 0;
        LLVMFuzzerTestOneInput(bytes.empty() ? &empty : bytes.data(), bytes.size());
    }
    printf("corpus: %zu inputs run\n", paths.size());
    return 0;
}
