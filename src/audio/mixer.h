// The sound mixer: a table of 16 voices that play_sound fills from the main
// thread and mix_audio, the audio device's callback, sums into every device
// buffer on SDL's audio thread. No lock on either side: a voice's `sound`
// address is the hand-over point, stored with release and loaded with acquire.
// A clip plays once, one sample per output frame, the same on both channels.
// The mixer keeps the caller's loaded_sound_t address while the clip plays
// (the record stays the caller's) and reads the samples it pointed to when
// the clip started, so a record rewritten meanwhile is never read half-way.
// On the way out the main thread may ask for a fade: the next buffer fades
// what plays to silence and ends every voice, so that the stream does not
// stop mid-wave.
#pragma once

#include <atomic>

#include "api/platform_api.h"
#include "api/types.h"

// The stream mix_audio writes, which every shell's audio device is opened
// with: 48 kHz, signed 16-bit stereo frames (left, then right), called for
// buffers of 2048 frames, 42.7 ms each: the longest between a play request
// and its first sample, and what a shell waits for a fade-out. The clips are played one sample per
// frame, so a device of another rate would play them at another pitch.
constexpr i32 AUDIO_FREQUENCY = 48000;    // Hz
constexpr i32 AUDIO_CHANNELS = 2;         // left, right
constexpr i32 AUDIO_BUFFER_FRAMES = 2048; // sample frames per callback
constexpr i32 AUDIO_FRAME_BYTES = 4;      // two 16-bit samples

constexpr i32 VOICE_COUNT = 16;
constexpr i32 MIX_CHUNK_FRAMES = 2048; // frames mixed per pass of the scratch accumulator
constexpr i32 FADE_OUT_FRAMES = 480;   // frames, 10 ms at 48 kHz

struct sound_voice_t {
    u32 position;                             // next sample of the clip to mix
    std::atomic<const loaded_sound_t*> sound; // the clip; nullptr when free
    // Copies taken by play_sound when the voice starts, so that the audio
    // thread never reads the record again (an asset reload may rewrite it).
    u32 sample_count;
    const i16* samples;
};

// Main thread. Starts `sound` on the lowest free voice; an empty record prints
// "Not playing audio chunk: no samples", a full table drops the request.
void play_sound(const loaded_sound_t* sound);

// Audio thread (SDL's callback signature). Fills all `length` bytes of
// `buffer` with interleaved 16-bit stereo frames; `user_data` is not used.
void mix_audio(void* user_data, u8* buffer, int length);

// Main thread, when the program ends. If any voice plays, asks the next
// buffer to fade the mix out to 0 over its first FADE_OUT_FRAMES frames (or
// all of it, if shorter), silent after, and to end every voice; returns
// whether it asked. No play_sound may follow.
bool fade_out_voices(void);

// Any thread: true once a buffer has been mixed with the fade asked for.
bool voices_faded_out(void);

// For tests and tools, with no callback running: frees every voice and
// forgets a fade.
void reset_voices(void);

// The voice table as plain values, for a shell that mixes ahead of what its
// device has played and may mix a stretch again from an earlier point (the
// browser's, where the page's one thread runs both play_sound and
// mix_audio): voices_save copies the table out, voices_restore puts a copy
// back. Only while no callback runs. A fade asked for is not part of it.
struct voice_copy_t {
    u32 position;
    const loaded_sound_t* sound; // nullptr when free
    u32 sample_count;
    const i16* samples;
};
struct voice_table_t {
    voice_copy_t voices[VOICE_COUNT];
};
void voices_save(voice_table_t* table);
void voices_restore(const voice_table_t* table);

// A voice as it stands, for tests: its position and its clip (nullptr if free).
struct voice_view_t {
    u32 position;
    const loaded_sound_t* sound;
};
voice_view_t inspect_voice(i32 index);
