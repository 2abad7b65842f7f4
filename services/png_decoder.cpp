// The PNG decoder: stb_image compiled here, PNG only, with a cap on the
// picture's size so that a corrupt or hostile header cannot ask for gigabytes.
// loaders.cpp calls png_chunks_fit_file, then stbi_load and
// stbi_failure_reason (main thread only: the failure reason is one shared
// string). A picture over the cap fails like any other bad file, with the
// reason "too large".
//
// Every block the decoder asks for goes through png_allocate and
// png_reallocate, which refuse anything larger than the largest block a
// picture within the cap needs; the decoder then fails with "outofmem". Its
// buffer for the compressed data grows by doubling to hold the length a chunk
// claims, so png_chunks_fit_file refuses, before decoding, a file whose chunk
// claims more bytes than the file has: the decoder would run out of data
// there anyway ("outofdata"), but only after asking for the memory.
#include <assert.h>
#include <limits.h>
#include <math.h>
#include <stdarg.h>
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// stb_image 2.27 copies a zero-length IDAT chunk that comes before any
// picture data with memcpy into its not yet allocated data buffer, a null
// pointer: undefined behaviour (memcpy's arguments are declared non-null),
// which also entitles the compiler to drop the decoder's later "no IDAT"
// null check. The decoder's copies of nothing are skipped instead.
static void* png_copy(void* to, const void* from, size_t size)
{
    return size == 0 ? to : memcpy(to, from, size);
}
#define memcpy(to, from, size) png_copy(to, from, size)

// The largest block a picture within the cap needs: its rows unfiltered at
// 16 bits a channel, four channels, with one filter byte a row.
#define STBI_MAX_DIMENSIONS 8192 // pixels, width or height
constexpr size_t PNG_MAX_SIDE = STBI_MAX_DIMENSIONS;
constexpr size_t PNG_MAX_BLOCK = PNG_MAX_SIDE * (PNG_MAX_SIDE * 8 + 1); // bytes, 512 MiB + 8 KiB

static void* png_allocate(size_t size)
{
    return size > PNG_MAX_BLOCK ? nullptr : malloc(size);
}

static void* png_reallocate(void* block, size_t size)
{
    return size > PNG_MAX_BLOCK ? nullptr : realloc(block, size);
}

#define STBI_MALLOC(size) png_allocate(size)
#define STBI_REALLOC(block, size) png_reallocate(block, size)
#define STBI_FREE(block) free(block)

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wall"
#pragma GCC diagnostic ignored "-Wextra"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#include <stb/stb_image.h>
#pragma GCC diagnostic pop
#undef memcpy

#include "services/png_decoder.h"

static u32 png_read_u32(const u8* bytes)
{
    return (u32(bytes[0]) << 24) | (u32(bytes[1]) << 16) | (u32(bytes[2]) << 8) | u32(bytes[3]);
}

bool png_chunks_fit_file(const char* path)
{
    constexpr u8 SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    constexpr u64 CHUNK_FRAME = 12; // bytes: length, type and CRC around the data
    FILE* file = fopen(path, "rb");
    if (file == nullptr) {
        return true; // the decoder reports it
    }
    // Anything this walk cannot read (no signature, a directory, a file too
    // large for ftell) is left to the decoder, which has its own reasons.
    bool fits = true;
    u8 header[8];
    long end = -1;
    if (fseek(file, 0, SEEK_END) == 0) {
        end = ftell(file);
    }
    if (end > 0 && fseek(file, 0, SEEK_SET) == 0 && fread(header, 1, 8, file) == 8 &&
        memcmp(header, SIGNATURE, 8) == 0) {
        u64 file_size = u64(end);
        u64 at = 8; // the first chunk starts after the signature
        while (fread(header, 1, 8, file) == 8) {
            u64 chunk_end = at + CHUNK_FRAME + png_read_u32(header);
            if (chunk_end > file_size) {
                fits = false;
                break;
            }
            if (memcmp(header + 4, "IEND", 4) == 0 || fseek(file, long(chunk_end), SEEK_SET) != 0) {
                break;
            }
            at = chunk_end;
        }
    }
    fclose(file);
    if (!fits) {
        stbi__err("outofdata", "Corrupt PNG");
    }
    return fits;
}
