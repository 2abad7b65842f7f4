// The PNG decoder: stb_image compiled here, PNG only, with a cap on the
// picture's size so that a corrupt or hostile header cannot ask for gigabytes.
// loaders.cpp calls png_decode_file, then stbi_failure_reason on a failure
// (main thread only: the failure reason is one shared string, and the
// picture being decoded is kept here). A picture over the cap fails like any
// other bad file, with the reason "too large".
//
// Every block the decoder asks for goes through png_allocate and
// png_reallocate, which refuse anything larger than the largest block a
// picture within the cap needs; the decoder then fails with "outofmem". Its
// buffer for the compressed data grows by doubling to hold the length a chunk
// claims, so png_decode_file first walks the chunks and refuses a file whose
// chunk claims more bytes than the file has: the decoder would run out of
// data there anyway ("outofdata"), but only after asking for the memory.
//
// The inflated data is bounded by the picture's own header: the decoder
// starts with a buffer of the size its header asks for and doubles it when
// the data runs past (an interlaced picture's passes need a little more than
// that first size). A growth is granted only while the buffer is still
// smaller than the picture needs (every row of every pass: its filter byte
// and its pixels' bytes), so a small picture whose compressed data would
// inflate to hundreds of megabytes is refused after a few bytes, with the
// reason "output buffer limit", and never holds more than twice its size.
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

// The picture being decoded: the inflated bytes its header says it needs (0
// while none is, or when its header could not be read), and whether its data
// asked for more.
static size_t png_inflated_need;
static bool png_inflated_past_need;

// The decoder grows two blocks: the compressed data (in
// stbi__parse_png_file, bounded by the file's size) and the inflated data (in
// stbi__zexpand, bounded here by the picture's need); `caller` tells them apart.
static void* png_reallocate_sized(void* block, size_t old_size, size_t size, const char* caller)
{
    if (strcmp(caller, "stbi__zexpand") == 0 && old_size >= png_inflated_need) {
        png_inflated_past_need = true;
        return nullptr;
    }
    return png_reallocate(block, size);
}

#define STBI_MALLOC(size) png_allocate(size)
#define STBI_REALLOC(block, size) png_reallocate(block, size)
#define STBI_REALLOC_SIZED(block, old_size, size)                                                  \
    png_reallocate_sized(block, old_size, size, __func__)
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

#include "assets/png_decoder.h"
#include "files/utf8_names.h"

static u32 png_read_u32(const u8* bytes)
{
    return (u32(bytes[0]) << 24) | (u32(bytes[1]) << 16) | (u32(bytes[2]) << 8) | u32(bytes[3]);
}

// The inflated bytes a picture needs: every row of its one pass, or of each
// of the seven passes of an interlaced one, is a filter byte and its pixels'
// bytes. 0 for a colour type or bit depth that PNG does not have.
static size_t png_inflated_size(u32 width, u32 height, u8 depth, u8 colour_type, bool interlaced)
{
    u64 channels = 0;
    switch (colour_type) {
    case 0: // grey
    case 3: // palette
        channels = 1;
        break;
    case 2: // RGB
        channels = 3;
        break;
    case 4: // grey and alpha
        channels = 2;
        break;
    case 6: // RGBA
        channels = 4;
        break;
    default:
        return 0;
    }
    if (depth != 1 && depth != 2 && depth != 4 && depth != 8 && depth != 16) {
        return 0;
    }
    const u64 bits_per_pixel = channels * depth;
    const auto pass_size = [bits_per_pixel](u64 columns, u64 rows) {
        return columns == 0 ? 0 : rows * ((columns * bits_per_pixel + 7) / 8 + 1);
    };
    if (!interlaced) {
        return size_t(pass_size(width, height));
    }
    // Adam7: each pass's first column and row, and its steps.
    constexpr u32 X_ORIGIN[7] = {0, 4, 0, 2, 0, 1, 0};
    constexpr u32 Y_ORIGIN[7] = {0, 0, 4, 0, 2, 0, 1};
    constexpr u32 X_STEP[7] = {8, 8, 4, 4, 2, 2, 1};
    constexpr u32 Y_STEP[7] = {8, 8, 8, 4, 4, 2, 2};
    u64 total = 0;
    for (i32 pass = 0; pass < 7; ++pass) {
        const u64 columns = (u64(width) + X_STEP[pass] - 1 - X_ORIGIN[pass]) / X_STEP[pass];
        const u64 rows = (u64(height) + Y_STEP[pass] - 1 - Y_ORIGIN[pass]) / Y_STEP[pass];
        total += rows == 0 ? 0 : pass_size(columns, rows);
    }
    return size_t(total);
}

// Walks the chunks of the PNG at `path`: false when one claims to run past
// the end of the file. Sets png_inflated_need from the header chunk, if
// there is one. True for anything else, a file that cannot be opened or is
// not a PNG included: the decoder reports those.
static bool png_chunks_fit_file(const char* path)
{
    constexpr u8 SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    constexpr u64 CHUNK_FRAME = 12;   // bytes: length, type and CRC around the data
    constexpr u32 HEADER_LENGTH = 13; // bytes of the IHDR chunk's data
    png_inflated_need = 0;
    FILE* file = utf8_fopen(path, "rb");
    if (file == nullptr) {
        return true; // the decoder reports it
    }
    // Anything this walk cannot read (no signature, a directory, a file too
    // large for ftell) is left to the decoder, which has its own reasons.
    bool fits = true;
    bool header_seen = false;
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
            const u32 length = png_read_u32(header);
            u64 chunk_end = at + CHUNK_FRAME + length;
            if (chunk_end > file_size) {
                fits = false;
                break;
            }
            u8 fields[HEADER_LENGTH];
            if (!header_seen && memcmp(header + 4, "IHDR", 4) == 0 && length == HEADER_LENGTH &&
                fread(fields, 1, HEADER_LENGTH, file) == HEADER_LENGTH) {
                // Width, height, bit depth, colour type, compression, filter, interlace.
                png_inflated_need =
                    png_inflated_size(png_read_u32(fields), png_read_u32(fields + 4), fields[8],
                                      fields[9], fields[12] != 0);
                header_seen = true;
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

u8* png_decode_file(const char* path, i32* width, i32* height)
{
    constexpr int RGBA_CHANNELS = 4;
    int file_channels = 0;
    int w = 0;
    int h = 0;
    u8* pixels = nullptr;
    png_inflated_past_need = false;
    stbi__g_failure_reason = nullptr;
    if (png_chunks_fit_file(path)) {
        // Opened here, as stbi_load would, but by its UTF-8 name.
        FILE* file = utf8_fopen(path, "rb");
        if (file == nullptr) {
            stbi__err("can't fopen", "Unable to open file");
        } else {
            pixels = stbi_load_from_file(file, &w, &h, &file_channels, RGBA_CHANNELS);
            fclose(file);
        }
    }
    if (pixels == nullptr && png_inflated_past_need) {
        stbi__err("output buffer limit", "Corrupt PNG");
    } else if (pixels == nullptr && stbi__g_failure_reason == nullptr) {
        // The decoder gives no reason when its first inflate buffer cannot
        // be had.
        stbi__err("outofmem", "Out of memory");
    }
    png_inflated_need = 0;
    *width = w;
    *height = h;
    return pixels;
}
