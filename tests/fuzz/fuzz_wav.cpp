// libFuzzer target: any bytes as a WAV file. The bytes go into an in-memory
// file (memfd), which is read twice: by wav_load on a stream of its own, and
// by load_sound through its /proc/self/fd path, as the game would open a
// file. An accepted file must describe exactly the bytes it came with: its
// samples are read to the last one (so a block shorter than claimed is an
// out-of-bounds read under ASan), and the sample count must be half the data
// size. Rejections print their lines; run the fuzzer with -close_fd_mask=3.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "assets/loaders.h"
#include "assets/loadwav.h"
#include "tests/fuzz/memfd_input.h"

namespace
{

volatile i32 sink;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size)
{
    memfd_input_t input = memfd_input("fuzz-wav", data, size);

    FILE* file = fdopen(dup(input.fd), "rb");
    if (file == nullptr) {
        abort();
    }
    wav_header_t* wav = wav_load(file);
    fclose(file);
    if (wav != nullptr) {
        if (size < WAV_HEADER_SIZE || wav->subchunk2_size != size - WAV_HEADER_SIZE ||
            memcmp(wav, data, size) != 0) {
            abort(); // accepted a file whose header does not describe its bytes
        }
        free(wav);
    }

    loaded_sound_t sound = load_sound(input.path);
    if (sound.samples == nullptr && sound.sample_count != 0) {
        abort(); // samples promised without a block
    }
    if (sound.samples != nullptr) {
        if (sound.sample_count != (size - WAV_HEADER_SIZE) / 2) {
            abort();
        }
        i32 fold = 0;
        for (u32 i = 0; i < sound.sample_count; ++i) {
            fold += sound.samples[i];
        }
        sink = fold;
        free((u8*)sound.samples - WAV_HEADER_SIZE);
    }
    close(input.fd);
    return 0;
}
