// libFuzzer target: any bytes as a PNG, through the program's own image
// loader and its restricted decoder (PNG only, at most 8192 pixels a side).
// The bytes go into an in-memory file (memfd) that load_image opens by its
// /proc/self/fd path, as the game opens "data/planet.png". Whatever the
// bytes, the loader must return a picture (decoded, or the 64 x 64
// substitute) within the size cap whose every pixel can be read. Failures
// print two lines on standard error; run the fuzzer with -close_fd_mask=3.
#include <unistd.h>

#include <cstdlib>

#include "assets/loaders.h"
#include "tests/fuzz/memfd_input.h"

namespace
{

constexpr i32 DECODER_MAX_SIDE = 8192; // pixels, the decoder's cap

volatile u32 sink;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size)
{
    memfd_input_t input = memfd_input("fuzz-png", data, size);

    loaded_image_t image = load_image(input.path);
    if (image.pixels == nullptr || image.width <= 0 || image.height <= 0 ||
        image.width > DECODER_MAX_SIDE || image.height > DECODER_MAX_SIDE) {
        abort();
    }
    size_t bytes = size_t(image.width) * size_t(image.height) * 4;
    u32 fold = 0;
    for (size_t i = 0; i < bytes; i += 61) {
        fold += image.pixels[i];
    }
    fold += image.pixels[bytes - 1];
    sink = fold;
    free(image.pixels);
    close(input.fd);
    return 0;
}
