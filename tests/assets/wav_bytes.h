// Helpers for the audio and loader tests: canonical WAV files built byte by
// byte (so that a test can break exactly one field), and a scratch directory
// that disappears with the test. Test code only; single-threaded.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "api/types.h"

// Writes `value` little-endian at `offset`.
inline void put_u32(std::vector<u8>& bytes, size_t offset, u32 value)
{
    for (int i = 0; i < 4; ++i) {
        bytes[offset + size_t(i)] = u8(value >> (8 * i));
    }
}

inline void put_u16(std::vector<u8>& bytes, size_t offset, u16 value)
{
    bytes[offset] = u8(value);
    bytes[offset + 1] = u8(value >> 8);
}

inline void put_tag(std::vector<u8>& bytes, size_t offset, const char tag[4])
{
    memcpy(&bytes[offset], tag, 4);
}

// A canonical PCM file: 44-byte header and `data_bytes` bytes of samples
// (byte i holds i * 7, so the contents are recognisable).
inline std::vector<u8> wav_bytes(u32 data_bytes, u16 channels = 1, u32 rate = 48000, u16 bits = 16)
{
    std::vector<u8> bytes(44 + data_bytes);
    put_tag(bytes, 0, "RIFF");
    put_u32(bytes, 4, 36 + data_bytes);
    put_tag(bytes, 8, "WAVE");
    put_tag(bytes, 12, "fmt ");
    put_u32(bytes, 16, 16);
    put_u16(bytes, 20, 1);
    put_u16(bytes, 22, channels);
    put_u32(bytes, 24, rate);
    put_u32(bytes, 28, rate * channels * (bits / 8u));
    put_u16(bytes, 32, u16(channels * (bits / 8u)));
    put_u16(bytes, 34, bits);
    put_tag(bytes, 36, "data");
    put_u32(bytes, 40, data_bytes);
    for (u32 i = 0; i < data_bytes; ++i) {
        bytes[44 + i] = u8(i * 7);
    }
    return bytes;
}

// A directory under /tmp for one test, removed with everything in it.
struct scratch_dir_t {
    std::string path;

    scratch_dir_t()
    {
        char name[] = "/tmp/tethrix-test-XXXXXX";
        path = mkdtemp(name);
    }
    ~scratch_dir_t()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }

    std::string write(const char* name, const std::vector<u8>& bytes) const
    {
        std::string file_path = path + "/" + name;
        FILE* file = fopen(file_path.c_str(), "wb");
        if (!bytes.empty()) {
            fwrite(bytes.data(), 1, bytes.size(), file);
        }
        fclose(file);
        return file_path;
    }
};
