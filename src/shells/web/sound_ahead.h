// Mixing ahead of an output that plays from a queue of its own (the page's
// audio worklet, on the browser's audio thread), so that the sound goes on
// while the page's one thread is busy: that thread runs the real mix_audio
// in blocks of SOUND_BLOCK_FRAMES, up to a lead ahead of what the output has
// played, and hands the new frames over. A clip that play_sound started since
// the last call does not wait behind the whole lead: the stretch from a
// little after the output's position on is mixed again, from the voice table
// as it stood before that block, with the new clips started there, and
// handed over to replace what the output had queued from that frame on.
// The frames of the stream are numbered from 0, the first frame mixed; the
// caller says where the output stands in that numbering.
//
// Plain C++ on the mixer's table (no browser API), one record, main thread
// only, with no audio callback running beside it.
#pragma once

#include "api/types.h"
#include "audio/mixer.h"

constexpr i32 SOUND_BLOCK_FRAMES = 128;   // frames per mix_audio call, Web Audio's render quantum
constexpr i32 SOUND_HISTORY_BLOCKS = 256; // blocks whose voice tables are kept, 0.68 s at 48 kHz
constexpr i32 SOUND_AHEAD_CAPACITY = SOUND_HISTORY_BLOCKS * SOUND_BLOCK_FRAMES; // frames
constexpr i32 SOUND_END_FRAMES = 2048; // frames mixed at the way out: the fade, then silence

struct sound_ahead_t {
    u64 mixed_end; // frames mixed so far: the next block starts here
    bool cut; // sound_ahead_cut was called: the next feed mixes again from the voices as they are
    // The voice table before block b was mixed, at b mod SOUND_HISTORY_BLOCKS.
    voice_table_t tables[SOUND_HISTORY_BLOCKS];
    // What the last call handed out: `out_frames` stereo frames from frame
    // `out_start` on, replacing whatever was queued from there.
    u64 out_start;
    i32 out_frames;
    i16 out[SOUND_AHEAD_CAPACITY * 2];
};

// `played`: the frames the output has played (later than mixed_end counts
// as mixed_end). Clips started since the last call start at the first block
// from played + start_margin on (or at mixed_end, when that comes first);
// then the stream is mixed to lead frames past played, in whole blocks, at
// most SOUND_AHEAD_CAPACITY frames past played. 0 < start_margin < lead.
void sound_ahead_feed(sound_ahead_t* ahead, u64 played, i32 start_margin, i32 lead);

// The voices were all freed (reset_voices, a fresh game): the next feed
// mixes again from the first block from its played + start_margin on, with
// the voices as they are then, so that what the output had queued of the
// old sounds past that point is not heard.
void sound_ahead_cut(sound_ahead_t* ahead);

// The way out: mixes again from the first block from played + start_margin
// on, with the voices as they stood there faded out (fade_out_voices), and
// SOUND_END_FRAMES frames in all; what follows is silence.
void sound_ahead_end(sound_ahead_t* ahead, u64 played, i32 start_margin);
