// Mixing ahead of a queued output: what the output plays, with every hand-out
// replacing its queue from the hand-out's first frame on, is the stream the
// mixer would have made with each clip started where the hand-out says:
// a margin past the output's position, not behind the whole lead; the way out
// fades from there. The reference streams come from the real mixer, called
// block by block with play_sound at the block where a clip should start.
#include "audio/mixer.h"
#include "shells/web/sound_ahead.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{

constexpr i32 MARGIN = 1024; // frames
constexpr i32 LEAD = 4096;   // frames

struct clip_t {
    std::vector<i16> samples;
    loaded_sound_t record;
};

// A clip of `count` samples, each a value of its own (no two clips alike).
std::unique_ptr<clip_t> make_clip(u32 count, i16 base)
{
    auto clip = std::make_unique<clip_t>();
    for (u32 i = 0; i < count; ++i) {
        clip->samples.push_back(i16(base + i16(i % 97)));
    }
    clip->record = loaded_sound_t{count, clip->samples.data()};
    return clip;
}

// What the output plays: each hand-out replaces the queue from its start.
struct output_t {
    std::vector<i16> frames; // left, right
    void take(const sound_ahead_t& ahead)
    {
        ASSERT_LE(ahead.out_start * 2, frames.size());
        frames.resize(size_t(ahead.out_start) * 2);
        frames.insert(frames.end(), ahead.out, ahead.out + 2 * ahead.out_frames);
    }
};

struct start_t {
    const loaded_sound_t* sound;
    u64 frame; // a multiple of SOUND_BLOCK_FRAMES
};

// The mixer's stream over `frames` frames, block by block, each clip started
// right before the block at its frame.
std::vector<i16> reference(const std::vector<start_t>& starts, u64 frames)
{
    reset_voices();
    std::vector<i16> stream(size_t(frames) * 2);
    for (u64 at = 0; at < frames; at += SOUND_BLOCK_FRAMES) {
        for (const start_t& start : starts) {
            if (start.frame == at) {
                play_sound(start.sound);
            }
        }
        mix_audio(nullptr, reinterpret_cast<u8*>(&stream[size_t(at) * 2]),
                  SOUND_BLOCK_FRAMES * AUDIO_FRAME_BYTES);
    }
    return stream;
}

// One call of the scenario: the clips play_sound starts first, then the feed.
struct feed_t {
    std::vector<i32> started; // indices into the scenario's clips
    u64 played;
};

struct scenario_t {
    const char* name;
    std::vector<u32> clip_lengths;
    std::vector<feed_t> feeds;
    std::vector<std::pair<i32, u64>> expected_starts; // clip index, frame
};

TEST(SoundAhead, ClipsStartAMarginPastTheOutputAndTheStreamStaysTheMixers)
{
    const scenario_t scenarios[] = {
        {"a clip started while the lead is queued starts a margin past the output",
         {6000, 300},
         {{{0}, 0}, {{}, 1000}, {{1}, 1500}, {{}, 2500}},
         {{0, 0}, {1, 2560}}},
        {"a clip that ends inside the stretch mixed again still ends where it did",
         {3000, 300},
         {{{0}, 0}, {{}, 1000}, {{1}, 1500}},
         {{0, 0}, {1, 2560}}},
        {"two clips started in one frame start together",
         {5000, 700, 900},
         {{{0}, 0}, {{1, 2}, 700}},
         {{0, 0}, {1, 1792}, {2, 1792}}},
        {"a clip started when the margin reaches past the lead starts where the stream ends",
         {5000, 300},
         {{{0}, 0}, {{1}, 3900}},
         {{0, 0}, {1, 4096}}},
        {"no clip started: the stream goes on without being mixed again",
         {9000},
         {{{0}, 0}, {{}, 700}, {{}, 3000}, {{}, 6000}},
         {{0, 0}}},
    };
    for (const scenario_t& s : scenarios) {
        SCOPED_TRACE(s.name);
        std::vector<std::unique_ptr<clip_t>> clips;
        for (size_t i = 0; i < s.clip_lengths.size(); ++i) {
            clips.push_back(make_clip(s.clip_lengths[i], i16(1000 * (i + 1))));
        }
        reset_voices();
        auto ahead = std::make_unique<sound_ahead_t>();
        output_t output;
        for (const feed_t& feed : s.feeds) {
            for (i32 clip : feed.started) {
                play_sound(&clips[size_t(clip)]->record);
            }
            sound_ahead_feed(ahead.get(), feed.played, MARGIN, LEAD);
            output.take(*ahead);
            EXPECT_EQ(ahead->mixed_end % SOUND_BLOCK_FRAMES, 0u);
            EXPECT_GE(ahead->mixed_end, feed.played + LEAD);
        }
        std::vector<start_t> starts;
        for (const auto& [clip, frame] : s.expected_starts) {
            starts.push_back({&clips[size_t(clip)]->record, frame});
        }
        const std::vector<i16> want = reference(starts, output.frames.size() / 2);
        ASSERT_EQ(output.frames.size(), want.size());
        for (size_t i = 0; i < want.size(); ++i) {
            ASSERT_EQ(output.frames[i], want[i]) << "at frame " << i / 2;
        }
    }
}

// Sixteen clips busy where the new one would start: it is dropped there, as
// play_sound drops it on a full table, although they had all ended by the
// time the game started it.
TEST(SoundAhead, AClipFindingEveryVoiceBusyWhereItWouldStartIsDropped)
{
    std::vector<std::unique_ptr<clip_t>> busy;
    reset_voices();
    for (i32 i = 0; i < VOICE_COUNT; ++i) {
        busy.push_back(make_clip(2000, i16(100 * i)));
        play_sound(&busy.back()->record);
    }
    auto ahead = std::make_unique<sound_ahead_t>();
    output_t output;
    sound_ahead_feed(ahead.get(), 0, MARGIN, LEAD);
    output.take(*ahead);
    for (i32 i = 0; i < VOICE_COUNT; ++i) {
        ASSERT_EQ(inspect_voice(i).sound, nullptr);
    }
    auto late = make_clip(300, 20000);
    play_sound(&late->record);
    sound_ahead_feed(ahead.get(), 500, MARGIN, LEAD);
    output.take(*ahead);
    EXPECT_EQ(ahead->out_start, 1536u);

    std::vector<start_t> starts;
    for (const auto& clip : busy) {
        starts.push_back({&clip->record, 0});
    }
    EXPECT_TRUE(output.frames == reference(starts, output.frames.size() / 2));
}

// A fresh game frees every voice: what the output had queued of the old
// sounds from a margin past its position on is replaced by the new game's
// stream, in which a clip started then begins there.
TEST(SoundAhead, AfterACutTheQueuedOldSoundsGiveWayToTheVoicesAsTheyAre)
{
    auto old_clip = make_clip(9000, 5000);
    auto new_clip = make_clip(400, 7000);
    reset_voices();
    play_sound(&old_clip->record);
    auto ahead = std::make_unique<sound_ahead_t>();
    output_t output;
    sound_ahead_feed(ahead.get(), 0, MARGIN, LEAD);
    output.take(*ahead);
    reset_voices();
    sound_ahead_cut(ahead.get());
    play_sound(&new_clip->record);
    sound_ahead_feed(ahead.get(), 1000, MARGIN, LEAD);
    output.take(*ahead);
    EXPECT_EQ(ahead->out_start, 2048u);

    std::vector<i16> want = reference({{&old_clip->record, 0}}, 2048);
    const std::vector<i16> after = reference({{&new_clip->record, 0}}, ahead->mixed_end - 2048);
    want.insert(want.end(), after.begin(), after.end());
    EXPECT_TRUE(output.frames == want);
}

// The way out fades what plays a margin past the output, in one buffer of
// the desktop's fade, and leaves every voice free; what follows is silence.
TEST(SoundAhead, TheWayOutFadesFromAMarginPastTheOutput)
{
    auto clip = make_clip(9000, 3000);
    reset_voices();
    play_sound(&clip->record);
    auto ahead = std::make_unique<sound_ahead_t>();
    output_t output;
    sound_ahead_feed(ahead.get(), 0, MARGIN, LEAD);
    output.take(*ahead);
    sound_ahead_end(ahead.get(), 1000, MARGIN);
    output.take(*ahead);
    EXPECT_EQ(ahead->out_start, 2048u);
    EXPECT_EQ(ahead->mixed_end, 2048u + SOUND_END_FRAMES);

    // The reference: 2048 frames, then the fade asked for and one buffer.
    std::vector<i16> want = reference({{&clip->record, 0}}, 2048);
    ASSERT_TRUE(fade_out_voices());
    std::vector<i16> last(2 * SOUND_END_FRAMES);
    mix_audio(nullptr, reinterpret_cast<u8*>(last.data()), SOUND_END_FRAMES * AUDIO_FRAME_BYTES);
    want.insert(want.end(), last.begin(), last.end());
    EXPECT_TRUE(output.frames == want);
    EXPECT_NE(want[2 * 2048], 0); // the fade starts from the clip's sound
    EXPECT_EQ(want[2 * (2048 + FADE_OUT_FRAMES)], 0);

    for (i32 i = 0; i < VOICE_COUNT; ++i) {
        EXPECT_EQ(inspect_voice(i).sound, nullptr);
    }
    sound_ahead_feed(ahead.get(), 3000, MARGIN, LEAD);
    for (i32 i = 0; i < 2 * ahead->out_frames; ++i) {
        ASSERT_EQ(ahead->out[i], 0) << "after the way out, at frame " << i / 2;
    }
}

} // namespace
