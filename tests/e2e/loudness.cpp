// e2e_loudness: measures an audio stream captured from tethrix (by SDL's disk
// driver or by recording a sound server's sink), as the end-to-end tests
// judge sound: how loud it is and whether it clips.
// Usage: e2e_loudness STREAM.raw
// The stream is interleaved 16-bit little-endian stereo frames at 48 kHz.
// Prints one line of name-value pairs and exits 0 (3 on a usage or file
// error):
//   frames N              whole frames in the stream
//   peak P, trough T      the largest and the smallest sample
//   full_scale F          samples at 32767 or -32768 (clipped)
//   loudest_100ms_dbfs D  the RMS of the loudest 100 ms of both channels, in
//                         dB against full scale (-120.00 for silence or a
//                         stream shorter than 100 ms)
//   sounds S              runs of sound: frames above SOUND_LEVEL, where
//                         quiet gaps shorter than SOUND_GAP_FRAMES still
//                         belong to the same run
//   silent_tail_ms M      ms of quiet after the last sound (the whole stream
//                         when there is none)
// Only stdio and the math library; no game code is used.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "audio_bytes.h"

int main(int argc, char** argv)
{
    const size_t FRAME_BYTES = 4;           // left and right, 16 bits each
    const size_t FRAMES_PER_SECOND = 48000; // Hz
    const size_t WINDOW_FRAMES = 4800;      // frames, 100 ms
    const int32_t SOUND_LEVEL = 64;         // sample magnitude, about -54 dBFS
    const size_t SOUND_GAP_FRAMES = 9600;   // frames, 200 ms
    const double FULL_SCALE = 32768.0;      // sample magnitude
    const double SILENCE_DBFS = -120.0;     // dBFS, printed for no sound at all
    if (argc != 2) {
        fprintf(stderr, "usage: e2e_loudness STREAM.raw\n");
        return 3;
    }
    std::vector<unsigned char> stream;
    if (!read_file(argv[1], &stream)) {
        fprintf(stderr, "e2e_loudness: cannot read the stream %s\n", argv[1]);
        return 3;
    }
    const size_t frames = stream.size() / FRAME_BYTES;

    int32_t peak = 0;
    int32_t trough = 0;
    size_t full_scale = 0;
    size_t sounds = 0;
    bool heard = false;
    size_t last_loud = 0; // the last frame above SOUND_LEVEL, once heard
    // energy[f]: the sum of the squares of both channels' samples before frame f.
    std::vector<double> energy(frames + 1, 0.0);
    for (size_t f = 0; f < frames; ++f) {
        const int32_t left = sample_at(stream, f * FRAME_BYTES);
        const int32_t right = sample_at(stream, f * FRAME_BYTES + 2);
        bool loud = false;
        for (int32_t s : {left, right}) {
            peak = s > peak ? s : peak;
            trough = s < trough ? s : trough;
            full_scale += s >= 32767 || s <= -32768 ? 1 : 0;
            loud = loud || abs(s) > SOUND_LEVEL;
        }
        if (loud) {
            if (!heard || f - last_loud >= SOUND_GAP_FRAMES) {
                ++sounds;
            }
            heard = true;
            last_loud = f;
        }
        energy[f + 1] = energy[f] + double(left) * left + double(right) * right;
    }

    double loudest = 0.0;
    for (size_t start = 0; start + WINDOW_FRAMES <= frames; ++start) {
        const double e = energy[start + WINDOW_FRAMES] - energy[start];
        loudest = e > loudest ? e : loudest;
    }
    const double rms = sqrt(loudest / double(2 * WINDOW_FRAMES)) / FULL_SCALE;
    const double dbfs = rms > 0.0 ? 20.0 * log10(rms) : SILENCE_DBFS;
    const size_t quiet_frames = heard ? frames - 1 - last_loud : frames;

    printf("frames %zu peak %d trough %d full_scale %zu loudest_100ms_dbfs %.2f sounds %zu "
           "silent_tail_ms %zu\n",
           frames, peak, trough, full_scale, dbfs < SILENCE_DBFS ? SILENCE_DBFS : dbfs, sounds,
           quiet_frames * 1000 / FRAMES_PER_SECOND);
    return 0;
}
