// Tests of the voice table and the callback, run on one thread: scripted
// scenarios of play requests and device buffers with the exact output each
// buffer must hold, the refusal of empty records, and records rewritten by an
// asset reload while they play.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "audio/mixer.h"

// A stretch of `count` equal output samples.
struct run_t {
    i16 value;
    i32 count;
};

enum step_kind_t { PLAY, MIX };

// PLAY starts clip `clip`; MIX runs one callback of `length` bytes, whose
// frames must read `runs` (then 0 to the end). After each step the busy
// voices must be exactly `busy` (bit i for voice i).
struct step_t {
    step_kind_t kind;
    i32 clip;
    i32 length;
    std::vector<run_t> runs;
    u32 busy;
};

struct scenario_t {
    const char* name;
    std::vector<std::vector<i16>> clips;
    std::vector<step_t> steps;
};

static step_t play(i32 clip, u32 busy)
{
    return step_t{PLAY, clip, 0, {}, busy};
}
static step_t mix(i32 length, std::vector<run_t> runs, u32 busy)
{
    return step_t{MIX, 0, length, runs, busy};
}

static std::vector<step_t> repeat(step_t step, int times)
{
    return std::vector<step_t>(size_t(times), step);
}

static std::vector<step_t> joined(std::vector<std::vector<step_t>> parts)
{
    std::vector<step_t> all;
    for (const std::vector<step_t>& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

static std::vector<i16> flat(i16 value, size_t count)
{
    return std::vector<i16>(count, value);
}

static std::vector<scenario_t> scenarios()
{
    const u32 all = 0xFFFF;
    return {
        {"a single voice passes through unchanged",
         {{1, -2, 32767, -32768}},
         {play(0, 1), mix(4 * 6, {{1, 1}, {-2, 1}, {32767, 1}, {-32768, 1}}, 0)}},
        {"a clip ending exactly at the buffer's end frees its voice there",
         {{5, 6, 7, 8}},
         {play(0, 1), mix(16, {{5, 1}, {6, 1}, {7, 1}, {8, 1}}, 0)}},
        {"a clip one sample longer than the buffer plays on in the next",
         {{5, 6, 7, 8, 9}},
         {play(0, 1), mix(16, {{5, 1}, {6, 1}, {7, 1}, {8, 1}}, 1), mix(16, {{9, 1}}, 0)}},
        {"a one-sample clip gives one frame and frees its voice",
         {{-7}},
         {play(0, 1), mix(16, {{-7, 1}}, 0), mix(16, {}, 0)}},
        {"sums above the range saturate at 32767",
         {{30000, 100}, {30000, 100}},
         {play(0, 1), play(1, 3), mix(8, {{32767, 1}, {200, 1}}, 0)}},
        {"sums below the range saturate at -32768",
         {{-30000}, {-30000}, {-1}},
         {play(0, 1), play(1, 3), play(2, 7), mix(4, {{-32768, 1}}, 0)}},
        {"voices are summed at full scale and saturated once",
         {{30000}, {30000}, {-30000}},
         {play(0, 1), play(1, 3), play(2, 7), mix(4, {{30000, 1}}, 0)}},
        {"the same clip twice starts twice at one frame",
         {{1000, -2000}},
         {play(0, 1), play(0, 3), mix(12, {{2000, 1}, {-4000, 1}}, 0)}},
        {"a clip started between buffers begins at the next buffer's start",
         {flat(1, 6), {50}},
         {play(0, 1), mix(8, {{1, 2}}, 1), play(1, 3), mix(8, {{51, 1}, {1, 1}}, 1),
          mix(16, {{1, 2}}, 0)}},
        {"the lowest free voice is taken",
         {flat(1, 100), {10}},
         {play(0, 1), play(1, 3), play(0, 7), mix(4, {{12, 1}}, 5), play(1, 7),
          mix(4, {{12, 1}}, 5)}},
        {"a 17th request is dropped and nothing playing is cut",
         {flat(1, 3)},
         joined(
             {{play(0, 0x1), play(0, 0x3), play(0, 0x7), play(0, 0xF), play(0, 0x1F), play(0, 0x3F),
               play(0, 0x7F), play(0, 0xFF), play(0, 0x1FF), play(0, 0x3FF), play(0, 0x7FF),
               play(0, 0xFFF), play(0, 0x1FFF), play(0, 0x3FFF), play(0, 0x7FFF), play(0, all)},
              repeat(play(0, all), 3),
              {mix(8, {{16, 2}}, all), mix(8, {{16, 1}}, 0)}})},
        {"once a clip ends the next request takes its voice",
         {flat(1, 10), {3}},
         joined({{play(0, 0x1), play(1, 0x3)},
                 {play(0, 0x7), play(0, 0xF), play(0, 0x1F), play(0, 0x3F), play(0, 0x7F),
                  play(0, 0xFF), play(0, 0x1FF), play(0, 0x3FF), play(0, 0x7FF), play(0, 0xFFF),
                  play(0, 0x1FFF), play(0, 0x3FFF), play(0, 0x7FFF), play(0, all)},
                 {play(1, all), mix(4, {{18, 1}}, all & ~0x2u), play(1, all),
                  mix(4, {{18, 1}}, all & ~0x2u)}})},
        {"a buffer longer than 2048 frames is mixed whole",
         {flat(5, 3000), flat(2, 100)},
         {play(0, 1), play(1, 3), mix(4 * 5000, {{7, 100}, {5, 2900}}, 0)}},
        {"a clip ending in a long buffer's second pass frees its voice",
         {flat(3, 2500)},
         {play(0, 1), mix(4 * 4096, {{3, 2500}}, 0)}},
        {"a clip ending just at the first pass's end of a long buffer",
         {flat(3, 2048), flat(4, 2049)},
         {play(0, 1), play(1, 3), mix(4 * 2049, {{7, 2048}, {4, 1}}, 0)}},
        {"a length not a multiple of 4 leaves its last bytes 0",
         {{9, 9, 9, 9}},
         {play(0, 1), mix(4 * 3 + 2, {{9, 3}}, 1), mix(4 * 2 + 3, {{9, 1}}, 0)}},
        {"a length below one frame writes nothing",
         {{9}},
         {play(0, 1), mix(3, {}, 1), mix(0, {}, 1), mix(4, {{9, 1}}, 0)}},
    };
}

static u32 busy_voices()
{
    u32 busy = 0;
    for (i32 i = 0; i < VOICE_COUNT; ++i) {
        if (inspect_voice(i).sound != nullptr) {
            busy |= 1u << i;
        }
    }
    return busy;
}

// Checks one buffer: the left samples follow `runs` then 0, the right
// samples equal the left ones, the bytes past the last whole frame are 0.
static void expect_buffer(const std::vector<u8>& buffer, const std::vector<run_t>& runs)
{
    size_t frames = buffer.size() / 4;
    std::vector<i16> expected;
    for (const run_t& run : runs) {
        expected.insert(expected.end(), size_t(run.count), run.value);
    }
    ASSERT_LE(expected.size(), frames) << "the scenario's runs overflow its buffer";
    expected.resize(frames, 0);
    size_t mismatches = 0;
    for (size_t f = 0; f < frames; ++f) {
        i16 frame[2];
        memcpy(frame, &buffer[4 * f], sizeof(frame));
        if (frame[0] != expected[f] || frame[1] != expected[f]) {
            if (mismatches++ < 5) {
                ADD_FAILURE() << "frame " << f << ": left " << frame[0] << " right " << frame[1]
                              << ", expected " << expected[f];
            }
        }
    }
    EXPECT_EQ(mismatches, 0u);
    for (size_t b = frames * 4; b < buffer.size(); ++b) {
        EXPECT_EQ(buffer[b], 0) << "byte " << b;
    }
}

TEST(Mixer, VoiceScenarios)
{
    for (const scenario_t& s : scenarios()) {
        SCOPED_TRACE(s.name);
        reset_voices();
        std::vector<loaded_sound_t> records;
        for (const std::vector<i16>& clip : s.clips) {
            records.push_back(loaded_sound_t{u32(clip.size()), const_cast<i16*>(clip.data())});
        }
        testing::internal::CaptureStdout();
        for (size_t i = 0; i < s.steps.size(); ++i) {
            const step_t& step = s.steps[i];
            SCOPED_TRACE("step " + std::to_string(i));
            if (step.kind == PLAY) {
                play_sound(&records[size_t(step.clip)]);
            } else {
                // Garbage first: the callback must write every byte.
                std::vector<u8> buffer(size_t(step.length), 0xAB);
                mix_audio(nullptr, buffer.data(), step.length);
                expect_buffer(buffer, step.runs);
            }
            EXPECT_EQ(busy_voices(), step.busy);
        }
        fflush(stdout);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "")
            << "voices are taken and dropped silently";
    }
    reset_voices();
}

TEST(Mixer, EmptyRecordsAreRefusedWithAMessageAndChangeNothing)
{
    reset_voices();
    i16 samples[3] = {1, 2, 3};
    loaded_sound_t playing = {3, samples};
    play_sound(&playing);
    const loaded_sound_t empties[] = {{0, nullptr}, {3, nullptr}, {0, samples}};

    testing::internal::CaptureStdout();
    for (const loaded_sound_t& empty : empties) {
        play_sound(&empty);
    }
    fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Not playing audio chunk: no samples\n"
                                                      "Not playing audio chunk: no samples\n"
                                                      "Not playing audio chunk: no samples\n");
    EXPECT_EQ(inspect_voice(0).sound, &playing);
    for (i32 i = 1; i < VOICE_COUNT; ++i) {
        EXPECT_EQ(inspect_voice(i).sound, nullptr) << "voice " << i;
    }
    reset_voices();
}

// An asset reload writes a new record over one that a voice plays. The
// voice finishes the clip it started with, and reads nothing of the new one.
TEST(Mixer, ARecordRewrittenWhilePlayingIsNeverReadBeyondItsClip)
{
    struct reload_case_t {
        const char* name;
        u32 new_count;
        bool new_samples;
    };
    const reload_case_t cases[] = {
        {"reloaded shorter", 1, true},
        {"reloaded empty (file now missing)", 0, false},
        {"fields from two loads: old count, new samples", 6, true},
    };
    for (const reload_case_t& c : cases) {
        SCOPED_TRACE(c.name);
        reset_voices();
        // Heap blocks so that a read past either end is caught by ASan.
        std::vector<i16> old_clip = {10, 20, 30, 40, 50, 60};
        std::vector<i16> new_clip(1, 99);
        loaded_sound_t record = {u32(old_clip.size()), old_clip.data()};
        play_sound(&record);

        std::vector<u8> buffer(4 * 2);
        mix_audio(nullptr, buffer.data(), int(buffer.size()));
        expect_buffer(buffer, {{10, 1}, {20, 1}});
        EXPECT_EQ(inspect_voice(0).position, 2u);

        record = loaded_sound_t{c.new_count, c.new_samples ? new_clip.data() : nullptr};
        buffer.assign(4 * 8, 0xAB);
        mix_audio(nullptr, buffer.data(), int(buffer.size()));
        expect_buffer(buffer, {{30, 1}, {40, 1}, {50, 1}, {60, 1}});
        EXPECT_EQ(inspect_voice(0).sound, nullptr);
    }
    reset_voices();
}

// The fade asked for when the program ends: the next buffer ramps the mix
// down to 0 over 10 ms (or over the whole buffer if shorter), stays silent
// after, ends every voice and reports that it is done.
TEST(Mixer, AFadeOutRampsTheNextBufferToSilenceAndEndsEveryVoice)
{
    struct fade_case_t {
        const char* name;
        i32 voices; // each playing a clip of `value`, long enough to outlast the buffer
        i16 value;  // sample value of every clip
        i32 frames; // of the faded buffer
        std::vector<std::pair<i32, i16>> expected; // frame and its sample
    };
    const fade_case_t cases[] = {
        {"one voice, a 2048-frame buffer",
         1,
         4800,
         2048,
         {{0, 4790}, {1, 4780}, {240, 2390}, {478, 10}, {479, 0}, {480, 0}, {2047, 0}}},
        {"a saturated sum fades from full scale", 2, 30000, 2048, {{0, 32698}, {240, 16315}}},
        {"a buffer shorter than the fade ramps over all of it",
         3,
         1000,
         100,
         {{0, 2970}, {50, 1470}, {98, 30}, {99, 0}}},
    };
    for (const fade_case_t& c : cases) {
        SCOPED_TRACE(c.name);
        reset_voices();
        std::vector<i16> clip(size_t(4 * c.frames), c.value);
        loaded_sound_t record = {u32(clip.size()), clip.data()};
        for (i32 v = 0; v < c.voices; ++v) {
            play_sound(&record);
        }
        std::vector<u8> buffer(size_t(4 * c.frames));
        mix_audio(nullptr, buffer.data(), int(buffer.size()));
        EXPECT_FALSE(voices_faded_out());

        ASSERT_TRUE(fade_out_voices());
        EXPECT_FALSE(voices_faded_out()) << "not before the next buffer";
        buffer.assign(buffer.size(), 0xAB);
        mix_audio(nullptr, buffer.data(), int(buffer.size()));
        EXPECT_TRUE(voices_faded_out());
        EXPECT_EQ(busy_voices(), 0u);
        std::vector<i16> left(size_t(c.frames));
        for (i32 f = 0; f < c.frames; ++f) {
            i16 frame[2];
            memcpy(frame, &buffer[4 * size_t(f)], sizeof(frame));
            ASSERT_EQ(frame[0], frame[1]) << "frame " << f;
            left[size_t(f)] = frame[0];
            if (f > 0) {
                ASSERT_LE(left[size_t(f)], left[size_t(f) - 1]) << "frame " << f << " rises";
            }
        }
        for (const std::pair<i32, i16>& point : c.expected) {
            EXPECT_EQ(left[size_t(point.first)], point.second) << "frame " << point.first;
        }

        buffer.assign(buffer.size(), 0xAB);
        mix_audio(nullptr, buffer.data(), int(buffer.size()));
        expect_buffer(buffer, {});
    }

    // Nothing playing: nothing to fade, nothing to wait for.
    reset_voices();
    EXPECT_FALSE(fade_out_voices());
    std::vector<u8> buffer(4 * 64);
    mix_audio(nullptr, buffer.data(), int(buffer.size()));
    EXPECT_FALSE(voices_faded_out());
    reset_voices();
}
