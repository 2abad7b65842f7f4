// Reading the end-to-end tests' audio files: a whole file into memory, and
// one 16-bit little-endian sample from it. For e2e_find_clip and
// e2e_loudness, which judge what tethrix played; only stdio.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

// Appends the file's bytes to `bytes`; false when it cannot be opened.
static inline bool read_file(const char* path, std::vector<unsigned char>* bytes)
{
    FILE* file = fopen(path, "rb");
    if (file == nullptr) {
        return false;
    }
    unsigned char chunk[65536];
    size_t got = 0;
    while ((got = fread(chunk, 1, sizeof(chunk), file)) > 0) {
        bytes->insert(bytes->end(), chunk, chunk + got);
    }
    fclose(file);
    return true;
}

// The signed 16-bit little-endian sample at byte `offset`.
static inline int16_t sample_at(const std::vector<unsigned char>& bytes, size_t offset)
{
    return int16_t(uint16_t(bytes[offset]) | uint16_t(bytes[offset + 1] << 8));
}
