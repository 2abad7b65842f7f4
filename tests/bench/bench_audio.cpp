// Audio benchmarks: our callback mixing 16 voices into one 2048-frame device
// buffer, against the same 16 clips mixed into the same buffer with
// SDL_MixAudioFormat at full volume (what SDL_mixer calls once per channel),
// written to both channels as ours are. Single-threaded; no device opened.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <vector>

#include "audio/mixer.h"

constexpr int BENCH_FRAMES = AUDIO_BUFFER_FRAMES; // frames per device buffer, as the shells ask
constexpr int BENCH_BYTES = BENCH_FRAMES * AUDIO_FRAME_BYTES;

// 16 clips of one buffer each, filled with moderate noise so that sums
// saturate now and then, as several loud effects at once do.
static std::vector<std::vector<i16>> bench_clips()
{
    std::vector<std::vector<i16>> clips(VOICE_COUNT, std::vector<i16>(BENCH_FRAMES));
    u32 state = 12345;
    for (std::vector<i16>& clip : clips) {
        for (i16& s : clip) {
            state = state * 1664525u + 1013904223u;
            s = i16(i32(state >> 16) / 4 - 8192);
        }
    }
    return clips;
}

static void BM_MixAudio16Voices(benchmark::State& state)
{
    std::vector<std::vector<i16>> clips = bench_clips();
    std::vector<loaded_sound_t> records;
    for (std::vector<i16>& clip : clips) {
        records.push_back(loaded_sound_t{u32(clip.size()), clip.data()});
    }
    std::vector<u8> buffer(BENCH_BYTES);
    reset_voices();
    for (auto _ : state) {
        // Every clip lasts exactly one buffer: all 16 play from its first
        // frame to its last, then the voices are free for the next pass.
        for (const loaded_sound_t& record : records) {
            play_sound(&record);
        }
        mix_audio(nullptr, buffer.data(), BENCH_BYTES);
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }
    reset_voices();
    state.SetBytesProcessed(int64_t(state.iterations()) * BENCH_BYTES);
}
BENCHMARK(BM_MixAudio16Voices);

static void BM_PeerSDLMixAudioFormat16Voices(benchmark::State& state)
{
    std::vector<std::vector<i16>> clips = bench_clips();
    // SDL mixes like for like: each clip as the stereo stream it becomes.
    std::vector<std::vector<i16>> stereo(clips.size(), std::vector<i16>(2 * BENCH_FRAMES));
    for (size_t c = 0; c < clips.size(); ++c) {
        for (int f = 0; f < BENCH_FRAMES; ++f) {
            stereo[c][2 * size_t(f)] = clips[c][size_t(f)];
            stereo[c][2 * size_t(f) + 1] = clips[c][size_t(f)];
        }
    }
    std::vector<u8> buffer(BENCH_BYTES);
    for (auto _ : state) {
        SDL_memset(buffer.data(), 0, BENCH_BYTES);
        for (const std::vector<i16>& clip : stereo) {
            SDL_MixAudioFormat(buffer.data(), reinterpret_cast<const Uint8*>(clip.data()),
                               AUDIO_S16LSB, BENCH_BYTES, SDL_MIX_MAXVOLUME);
        }
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * BENCH_BYTES);
}
BENCHMARK(BM_PeerSDLMixAudioFormat16Voices);
