// Mixing ahead of a queued output (see sound_ahead.h). The stream is mixed
// in whole blocks, so mixed_end is always a multiple of SOUND_BLOCK_FRAMES,
// and before each block the voice table is kept: the tables of the last
// SOUND_HISTORY_BLOCKS blocks cover everything mixed past the output's
// position, which is all that may be mixed again.
#include "shells/web/sound_ahead.h"

namespace
{

u64 block_at_or_after(u64 frame)
{
    return (frame + SOUND_BLOCK_FRAMES - 1) / SOUND_BLOCK_FRAMES;
}

voice_table_t* table_of(sound_ahead_t* ahead, u64 block)
{
    return &ahead->tables[block % SOUND_HISTORY_BLOCKS];
}

// Mixes again from the first block at or after `frame`, with the voices as
// they stood there, when that block was mixed already; returns where the
// stream now ends.
u64 rewind_to(sound_ahead_t* ahead, u64 frame)
{
    u64 block = block_at_or_after(frame);
    // An output position from further back than the tables reach.
    const u64 end_block = ahead->mixed_end / SOUND_BLOCK_FRAMES;
    if (end_block >= SOUND_HISTORY_BLOCKS && block < end_block - SOUND_HISTORY_BLOCKS + 1) {
        block = end_block - SOUND_HISTORY_BLOCKS + 1;
    }
    if (block * SOUND_BLOCK_FRAMES < ahead->mixed_end) {
        voices_restore(table_of(ahead, block));
        ahead->mixed_end = block * SOUND_BLOCK_FRAMES;
    }
    return ahead->mixed_end;
}

// Blocks from mixed_end up to `target`, into `out` from frame `from` on.
void mix_blocks(sound_ahead_t* ahead, u64 from, u64 target)
{
    while (ahead->mixed_end < target) {
        voices_save(table_of(ahead, ahead->mixed_end / SOUND_BLOCK_FRAMES));
        i16* at = ahead->out + 2 * (ahead->mixed_end - from);
        mix_audio(nullptr, reinterpret_cast<u8*>(at), SOUND_BLOCK_FRAMES * AUDIO_FRAME_BYTES);
        ahead->mixed_end += SOUND_BLOCK_FRAMES;
    }
    ahead->out_start = from;
    ahead->out_frames = i32(ahead->mixed_end - from);
}

} // namespace

void sound_ahead_feed(sound_ahead_t* ahead, u64 played, i32 start_margin, i32 lead)
{
    if (played > ahead->mixed_end) {
        played = ahead->mixed_end;
    }
    // A voice that has been mixed has moved past its first sample: one at
    // position 0 was started since the last call.
    voice_table_t now;
    voices_save(&now);
    voice_copy_t started[VOICE_COUNT];
    i32 started_count = 0;
    for (const voice_copy_t& voice : now.voices) {
        if (voice.sound != nullptr && voice.position == 0) {
            started[started_count++] = voice;
        }
    }
    u64 from = ahead->mixed_end;
    if (ahead->cut) {
        // The voices as they are now, clips just started with them.
        ahead->cut = false;
        const u64 block = block_at_or_after(played + u64(start_margin));
        if (block * SOUND_BLOCK_FRAMES < ahead->mixed_end) {
            ahead->mixed_end = block * SOUND_BLOCK_FRAMES;
        }
        from = ahead->mixed_end;
    } else if (started_count > 0) {
        const u64 before = ahead->mixed_end;
        from = rewind_to(ahead, played + u64(start_margin));
        if (from < before) {
            // The table as it stood there, the new clips on its lowest free
            // voices; a clip that finds none is dropped, as play_sound drops it.
            voice_table_t table;
            voices_save(&table);
            i32 next = 0;
            for (voice_copy_t& voice : table.voices) {
                if (voice.sound == nullptr && next < started_count) {
                    voice = started[next++];
                }
            }
            voices_restore(&table);
        }
    }
    u64 target = block_at_or_after(played + u64(lead)) * SOUND_BLOCK_FRAMES;
    const u64 limit = (played + SOUND_AHEAD_CAPACITY) / SOUND_BLOCK_FRAMES * SOUND_BLOCK_FRAMES;
    if (target > limit) {
        target = limit;
    }
    mix_blocks(ahead, from, target);
}

void sound_ahead_cut(sound_ahead_t* ahead)
{
    ahead->cut = true;
}

void sound_ahead_end(sound_ahead_t* ahead, u64 played, i32 start_margin)
{
    if (played > ahead->mixed_end) {
        played = ahead->mixed_end;
    }
    const u64 from = rewind_to(ahead, played + u64(start_margin));
    fade_out_voices();
    // One buffer, as the desktop's last one: the fade over its first
    // FADE_OUT_FRAMES frames, then silence, every voice ended.
    mix_audio(nullptr, reinterpret_cast<u8*>(ahead->out), SOUND_END_FRAMES * AUDIO_FRAME_BYTES);
    ahead->mixed_end = from + SOUND_END_FRAMES;
    voice_table_t after;
    voices_save(&after);
    for (u64 block = from / SOUND_BLOCK_FRAMES; block < ahead->mixed_end / SOUND_BLOCK_FRAMES;
         ++block) {
        *table_of(ahead, block) = after;
    }
    ahead->out_start = from;
    ahead->out_frames = SOUND_END_FRAMES;
}
