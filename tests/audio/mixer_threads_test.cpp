// The hand-over between the main thread's play_sound and the audio thread's
// mix_audio under real concurrency: one thread keeps starting clips while
// another runs the callback. Built and run under ThreadSanitizer as well
// (-DTETHRIX_SANITIZE=thread), where any unordered access is reported.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "audio/mixer.h"

TEST(MixerThreads, ClipsStartedWhileTheCallbackRunsAreMixedWholeAndOnce)
{
    constexpr u32 clip_samples = 700;   // not a divisor of the buffer: clips end mid-buffer
    constexpr int buffer_frames = 2048; // as the device asks
    constexpr int callbacks = 3000;
    reset_voices();

    // Every sample is 1: each buffer frame counts the voices playing in it,
    // and all the output together counts the samples mixed.
    static i16 ones[clip_samples];
    for (i16& s : ones) {
        s = 1;
    }
    const loaded_sound_t clip = {clip_samples, ones};

    std::atomic<bool> mixing_done{false};
    std::atomic<long> requests{0};
    std::thread main_side([&] {
        while (!mixing_done.load(std::memory_order_acquire)) {
            play_sound(&clip);
            requests.fetch_add(1, std::memory_order_relaxed);
            std::this_thread::yield();
        }
    });

    long mixed = 0;
    bool frames_ok = true;
    std::vector<u8> buffer(4 * buffer_frames);
    auto run_callback = [&] {
        mix_audio(nullptr, buffer.data(), int(buffer.size()));
        for (int f = 0; f < buffer_frames; ++f) {
            i16 frame[2];
            memcpy(frame, &buffer[4 * size_t(f)], sizeof(frame));
            frames_ok =
                frames_ok && frame[0] == frame[1] && frame[0] >= 0 && frame[0] <= VOICE_COUNT;
            mixed += frame[0];
        }
    };
    for (int i = 0; i < callbacks; ++i) {
        run_callback();
    }
    mixing_done.store(true, std::memory_order_release);
    main_side.join();

    // Drain what is still playing: every voice must end.
    for (u32 i = 0; i < clip_samples / buffer_frames + 2; ++i) {
        run_callback();
    }
    for (i32 v = 0; v < VOICE_COUNT; ++v) {
        EXPECT_EQ(inspect_voice(v).sound, nullptr) << "voice " << v;
    }

    EXPECT_TRUE(frames_ok) << "a frame held unequal channels or more than 16 voices";
    // Each accepted request played all its samples exactly once: a voice seen
    // with a stale position would add a partial clip and break the multiple.
    EXPECT_EQ(mixed % long(clip_samples), 0) << mixed;
    long accepted = mixed / long(clip_samples);
    EXPECT_GT(accepted, 0);
    EXPECT_LE(accepted, requests.load());
    reset_voices();
}
