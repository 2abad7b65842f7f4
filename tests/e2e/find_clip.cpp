// e2e_find_clip: looks for a sound clip in the audio stream that SDL's disk
// driver captured from tethrix, as the end-to-end tests need it.
// Usage: e2e_find_clip CLIP.wav STREAM.raw [MIN_FRAME]
// The clip is a canonical WAV file (44-byte header, 16-bit samples); the
// stream is interleaved 16-bit little-endian stereo frames. Prints the first
// frame at or after MIN_FRAME from which every clip sample appears on both
// channels, and exits 0; exits 1 when the clip is not there (yet), 2 when a
// frame's left and right samples differ (the stream must be mono on both
// channels), 3 on a usage or file error. Only stdio; no game code is used.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "audio_bytes.h"

int main(int argc, char** argv)
{
    const size_t WAV_HEADER_BYTES = 44;
    const size_t FRAME_BYTES = 4; // left and right, 16 bits each
    if (argc < 3) {
        fprintf(stderr, "usage: e2e_find_clip CLIP.wav STREAM.raw [MIN_FRAME]\n");
        return 3;
    }
    std::vector<unsigned char> wav;
    std::vector<unsigned char> stream;
    if (!read_file(argv[1], &wav) || wav.size() < WAV_HEADER_BYTES + 2) {
        fprintf(stderr, "e2e_find_clip: cannot read the clip %s\n", argv[1]);
        return 3;
    }
    if (!read_file(argv[2], &stream)) {
        fprintf(stderr, "e2e_find_clip: cannot read the stream %s\n", argv[2]);
        return 3;
    }
    size_t min_frame = argc > 3 ? size_t(strtoull(argv[3], nullptr, 10)) : 0;

    size_t clip_samples = (wav.size() - WAV_HEADER_BYTES) / 2;
    std::vector<int16_t> clip(clip_samples);
    for (size_t i = 0; i < clip_samples; ++i) {
        clip[i] = sample_at(wav, WAV_HEADER_BYTES + 2 * i);
    }
    size_t frames = stream.size() / FRAME_BYTES;
    std::vector<int16_t> mono(frames);
    for (size_t f = 0; f < frames; ++f) {
        int16_t left = sample_at(stream, f * FRAME_BYTES);
        int16_t right = sample_at(stream, f * FRAME_BYTES + 2);
        if (left != right) {
            printf("frame %zu: left %d right %d\n", f, left, right);
            return 2;
        }
        mono[f] = left;
    }
    for (size_t start = min_frame; start + clip_samples <= frames; ++start) {
        if (memcmp(&mono[start], clip.data(), clip_samples * sizeof(int16_t)) == 0) {
            printf("%zu\n", start);
            return 0;
        }
    }
    return 1;
}
