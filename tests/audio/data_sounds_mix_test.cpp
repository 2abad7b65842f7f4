// The game's own sounds, as committed in data/, played over each other
// through the real mixer the way play can overlap them: the jump and the
// heart pickup either way round, two jumps, two pickups. No output sample may
// reach full scale (the mixer would saturate it: a crackle), and within that
// the sounds are as loud as the headroom allows and equally loud.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "assets/loaders.h"
#include "assets/loadwav.h"
#include "audio/mixer.h"

constexpr i32 FRAMES_PER_MS = 48;   // at 48 kHz
constexpr i32 BUFFER_FRAMES = 2048; // the device buffer the program asks for

// Plays `first`, then `second` offset_frames later (a buffer of exactly that
// many frames lies between the two requests), until both end. Returns the
// largest magnitude of any output sample; counts those at full scale.
static i32 mix_pair(const loaded_sound_t* first, const loaded_sound_t* second, i32 offset_frames,
                    i32* full_scale_samples)
{
    std::vector<u8> buffer(4 *
                           size_t(BUFFER_FRAMES > offset_frames ? BUFFER_FRAMES : offset_frames));
    i32 loudest = 0;
    auto mix = [&](i32 frames) {
        mix_audio(nullptr, buffer.data(), 4 * frames);
        for (i32 i = 0; i < 2 * frames; ++i) {
            i16 sample;
            memcpy(&sample, &buffer[2 * size_t(i)], sizeof(sample));
            if (sample == 32767 || sample == -32768) {
                ++*full_scale_samples;
            }
            loudest = std::abs(i32(sample)) > loudest ? std::abs(i32(sample)) : loudest;
        }
    };
    reset_voices();
    play_sound(first);
    if (offset_frames > 0) {
        mix(offset_frames);
    }
    play_sound(second);
    while (inspect_voice(0).sound != nullptr || inspect_voice(1).sound != nullptr) {
        mix(BUFFER_FRAMES);
    }
    return loudest;
}

// The RMS of the loudest 100 ms of a clip, windows every millisecond.
static f64 loudness(const loaded_sound_t& sound)
{
    const u32 window = 100 * FRAMES_PER_MS;
    f64 loudest = 0.0;
    for (u32 start = 0; start + window <= sound.sample_count; start += FRAMES_PER_MS) {
        f64 sum = 0.0;
        for (u32 i = start; i < start + window; ++i) {
            sum += f64(sound.samples[i]) * f64(sound.samples[i]);
        }
        loudest = sum > loudest ? sum : loudest;
    }
    return std::sqrt(loudest / window);
}

struct data_sounds_t {
    loaded_sound_t jump;
    loaded_sound_t pickup;
};

static data_sounds_t load_data_sounds()
{
    return data_sounds_t{load_sound("data/jump.wav"), load_sound("data/pickup_heart.wav")};
}

static void free_data_sounds(data_sounds_t* sounds)
{
    for (loaded_sound_t* s : {&sounds->jump, &sounds->pickup}) {
        free(reinterpret_cast<u8*>(s->samples) - WAV_HEADER_SIZE);
    }
}

TEST(DataSounds, NoOverlapMetInPlayReachesFullScale)
{
    data_sounds_t sounds = load_data_sounds();
    ASSERT_NE(sounds.jump.samples, nullptr);
    ASSERT_NE(sounds.pickup.samples, nullptr);
    struct pair_t {
        const char* name;
        const loaded_sound_t* first;
        const loaded_sound_t* second;
    };
    const pair_t pairs[] = {
        {"a pickup during a jump", &sounds.jump, &sounds.pickup},
        {"a jump during a pickup", &sounds.pickup, &sounds.jump},
        {"two jumps", &sounds.jump, &sounds.jump},
        {"two pickups", &sounds.pickup, &sounds.pickup},
    };
    i32 loudest = 0;
    for (const pair_t& pair : pairs) {
        SCOPED_TRACE(pair.name);
        // Every 1 ms while the first plays, from the same frame on.
        for (i32 offset = 0; offset < i32(pair.first->sample_count); offset += FRAMES_PER_MS) {
            i32 full_scale = 0;
            i32 peak = mix_pair(pair.first, pair.second, offset, &full_scale);
            EXPECT_EQ(full_scale, 0) << "second sound " << offset / FRAMES_PER_MS << " ms later";
            loudest = peak > loudest ? peak : loudest;
        }
    }
    EXPECT_GE(loudest, 32767 * 99 / 100) << "the sounds are quieter than the headroom needs";
    reset_voices();
    free_data_sounds(&sounds);
}

TEST(DataSounds, AreEquallyLoud)
{
    data_sounds_t sounds = load_data_sounds();
    ASSERT_NE(sounds.jump.samples, nullptr);
    ASSERT_NE(sounds.pickup.samples, nullptr);
    f64 jump = loudness(sounds.jump);
    f64 pickup = loudness(sounds.pickup);
    EXPECT_NEAR(jump / pickup, 1.0, 0.01)
        << "RMS of the loudest 100 ms: jump " << jump << ", pickup " << pickup;
    free_data_sounds(&sounds);
}
