// The fuzz targets' way of handing their bytes to a loader that opens a
// file: the bytes go into an in-memory file (memfd), rewound, and its
// /proc/self/fd path names it, as the game names "data/planet.png". Called
// from a target's LLVMFuzzerTestOneInput on the fuzzer's thread; the caller
// closes the descriptor. A failure to make the file aborts: without it the
// target cannot run its input at all.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "api/types.h"

struct memfd_input_t {
    int fd;
    char path[64]; // "/proc/self/fd/<fd>"
};

inline memfd_input_t memfd_input(const char* name, const u8* data, size_t size)
{
    memfd_input_t input;
    input.fd = memfd_create(name, MFD_CLOEXEC);
    if (input.fd < 0) {
        abort();
    }
    size_t written = 0;
    while (written < size) {
        ssize_t n = write(input.fd, data + written, size - written);
        if (n <= 0) {
            abort();
        }
        written += size_t(n);
    }
    lseek(input.fd, 0, SEEK_SET);
    snprintf(input.path, sizeof(input.path), "/proc/self/fd/%d", input.fd);
    return input;
}
