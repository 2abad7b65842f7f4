// The sound mixer (see mixer.h). play_sound runs on the main thread and
// mix_audio on SDL's audio thread; they share only the voice table below.
// Ownership of a voice: while `sound` is nullptr the main thread may write the
// voice (position and copies first, `sound` last, with release); once `sound`
// is set, only the audio thread touches `position` and finally clears `sound`
// (with release), after which the main thread may take the voice again.
// A fade asked for on the way out is handed over the same way: the main
// thread stores FADE_ASKED with release, the callback that sees it fades its
// buffer, ends every voice and stores FADE_DONE with release.
#include "audio/mixer.h"

#include <cstdio>
#include <cstring>

// Constant-initialised: every voice free at program start.
static sound_voice_t voices[VOICE_COUNT];

enum fade_state_t : i32 { FADE_NONE, FADE_ASKED, FADE_DONE };
static std::atomic<i32> fade_state; // a fade_state_t; FADE_NONE at program start

void play_sound(const loaded_sound_t* sound)
{
    if (sound->sample_count == 0 || sound->samples == nullptr) {
        puts("Not playing audio chunk: no samples");
        return;
    }
    for (i32 i = 0; i < VOICE_COUNT; ++i) {
        sound_voice_t* voice = &voices[i];
        if (voice->sound.load(std::memory_order_acquire) != nullptr) {
            continue;
        }
        voice->position = 0;
        voice->sample_count = sound->sample_count;
        voice->samples = sound->samples;
        voice->sound.store(sound, std::memory_order_release);
        return;
    }
    // All voices busy: the request is dropped and nothing playing is cut.
}

static i16 saturate(i32 value)
{
    if (value > 32767) {
        return 32767;
    }
    if (value < -32768) {
        return -32768;
    }
    return i16(value);
}

void mix_audio(void* user_data, u8* buffer, int length)
{
    (void)user_data;
    if (length <= 0) {
        return;
    }
    memset(buffer, 0, size_t(length));
    i32 frames = length / 4; // one frame: a left and a right 16-bit sample

    // The voices playing when the callback starts; a clip started meanwhile
    // waits for the next buffer, also when the device asks for a long one
    // that is mixed in several passes.
    u32 playing = 0;
    for (i32 i = 0; i < VOICE_COUNT; ++i) {
        if (voices[i].sound.load(std::memory_order_acquire) != nullptr) {
            playing |= 1u << i;
        }
    }
    bool fading = fade_state.load(std::memory_order_acquire) != FADE_NONE;
    i32 fade_frames = frames < FADE_OUT_FRAMES ? frames : FADE_OUT_FRAMES;

    i32 accumulator[2 * MIX_CHUNK_FRAMES]; // left and right of each frame
    for (i32 first = 0; first < frames; first += MIX_CHUNK_FRAMES) {
        i32 chunk = frames - first < MIX_CHUNK_FRAMES ? frames - first : MIX_CHUNK_FRAMES;
        memset(accumulator, 0, sizeof(accumulator[0]) * 2 * size_t(chunk));

        for (i32 i = 0; i < VOICE_COUNT; ++i) {
            if ((playing & (1u << i)) == 0) {
                continue;
            }
            sound_voice_t* voice = &voices[i];
            u32 remaining = voice->sample_count - voice->position;
            u32 n = remaining < u32(chunk) ? remaining : u32(chunk);
            const i16* samples = voice->samples + voice->position;
            for (u32 k = 0; k < n; ++k) {
                accumulator[2 * k] += samples[k];
                accumulator[2 * k + 1] += samples[k];
            }
            voice->position += n;
            if (n == remaining) {
                playing &= ~(1u << i);
                voice->sound.store(nullptr, std::memory_order_release);
            }
        }

        u8* out = buffer + 4 * size_t(first);
        for (i32 f = 0; f < chunk; ++f) {
            i32 left = saturate(accumulator[2 * f]);
            i32 right = saturate(accumulator[2 * f + 1]);
            if (fading) {
                // Down in even steps to 0 at the fade's last frame, 0 after.
                i32 steps_left = fade_frames - 1 - (first + f);
                steps_left = steps_left > 0 ? steps_left : 0;
                left = left * steps_left / fade_frames;
                right = right * steps_left / fade_frames;
            }
            i16 frame[2] = {i16(left), i16(right)};
            memcpy(out + 4 * size_t(f), frame, sizeof(frame));
        }
    }

    if (fading) {
        for (i32 i = 0; i < VOICE_COUNT; ++i) {
            if ((playing & (1u << i)) != 0) {
                voices[i].sound.store(nullptr, std::memory_order_release);
            }
        }
        fade_state.store(FADE_DONE, std::memory_order_release);
    }
}

bool fade_out_voices(void)
{
    for (i32 i = 0; i < VOICE_COUNT; ++i) {
        if (voices[i].sound.load(std::memory_order_acquire) != nullptr) {
            fade_state.store(FADE_ASKED, std::memory_order_release);
            return true;
        }
    }
    return false;
}

bool voices_faded_out(void)
{
    return fade_state.load(std::memory_order_acquire) == FADE_DONE;
}

void reset_voices(void)
{
    for (i32 i = 0; i < VOICE_COUNT; ++i) {
        voices[i].position = 0;
        voices[i].sample_count = 0;
        voices[i].samples = nullptr;
        voices[i].sound.store(nullptr, std::memory_order_release);
    }
    fade_state.store(FADE_NONE, std::memory_order_release);
}

void voices_save(voice_table_t* table)
{
    for (i32 i = 0; i < VOICE_COUNT; ++i) {
        const sound_voice_t* voice = &voices[i];
        table->voices[i] =
            voice_copy_t{voice->position, voice->sound.load(std::memory_order_acquire),
                         voice->sample_count, voice->samples};
    }
}

void voices_restore(const voice_table_t* table)
{
    for (i32 i = 0; i < VOICE_COUNT; ++i) {
        const voice_copy_t* copy = &table->voices[i];
        voices[i].position = copy->position;
        voices[i].sample_count = copy->sample_count;
        voices[i].samples = copy->samples;
        voices[i].sound.store(copy->sound, std::memory_order_release);
    }
}

voice_view_t inspect_voice(i32 index)
{
    const sound_voice_t* voice = &voices[index];
    return voice_view_t{voice->position, voice->sound.load(std::memory_order_acquire)};
}
