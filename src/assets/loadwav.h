// The WAV reader: reads a whole file of the canonical 44-byte-header PCM
// layout into one block and checks its header. Called by load_sound on the
// main thread. The returned block (header first, samples WAV_HEADER_SIZE bytes
// in) belongs to the caller and is released with free() as one block; a
// rejected file gets one red "ERR:" line on standard output and no block.
#pragma once

#include <cstdio>

#include "api/types.h"

constexpr u32 WAV_HEADER_SIZE = 44; // bytes

// The first 44 bytes of the file as stored (little-endian).
struct wav_header_t {
    char chunk_id[4];     // "RIFF"
    u32 chunk_size;       // file size minus 8
    char format[4];       // "WAVE"
    char subchunk1_id[4]; // "fmt "
    u32 subchunk1_size;   // 16 for PCM
    i16 audio_format;     // 1 = PCM
    u16 num_channels;
    u32 sample_rate; // frames per second
    u32 byte_rate;   // bytes per second
    u16 block_align; // bytes per frame
    u16 bits_per_sample;
    char subchunk2_id[4]; // "data"
    u32 subchunk2_size;   // sample bytes that follow the header
};
static_assert(sizeof(wav_header_t) == WAV_HEADER_SIZE,
              "the header record is the file's first 44 bytes");

// `file` is open for reading in binary mode at its start (not null). Returns
// the whole file in a new block, or nullptr when it is rejected. The stream is
// left open; the caller closes it. errno is 0 after a rejection.
wav_header_t* wav_load(FILE* file);
