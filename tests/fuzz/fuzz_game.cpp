// libFuzzer target: the game frame under random input and frame times. The
// input's bytes are decoded four at a time into frames (game_driver.h); each
// input runs from a freshly zeroed game block for at most FUZZ_MAX_FRAMES
// frames, checking the world's invariants after every frame and the whole
// pool at the end. A broken invariant aborts, which the fuzzer reports as a
// crash with the input that caused it.
#include <cstdlib>
#include <cstring>

#if defined(__SANITIZE_ADDRESS__)
#define TETHRIX_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TETHRIX_ASAN 1
#endif
#endif
#if TETHRIX_ASAN
#include <sanitizer/asan_interface.h>
#endif

#include "api/game.h"
#include "harness/game_driver.h"
#include "harness/service_tables.h"

constexpr size_t FUZZ_MAX_FRAMES = 1000; // frames per input

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size)
{
    // One zeroed block for the whole process. The game keeps everything in
    // the game_state_t at its start, so only that part is zeroed again for
    // every input; under ASan the rest stays poisoned, and any touch of it
    // is reported as a fault. Without ASan the whole block is zeroed.
    static void* memory = calloc(1, GAME_MEMORY_SIZE);
    if (memory == nullptr) {
        abort();
    }
#if TETHRIX_ASAN
    static bool poisoned = false;
    if (!poisoned) {
        ASAN_POISON_MEMORY_REGION((u8*)memory + sizeof(game_state_t),
                                  GAME_MEMORY_SIZE - sizeof(game_state_t));
        poisoned = true;
    }
    memset(memory, 0, sizeof(game_state_t));
#else
    memset(memory, 0, GAME_MEMORY_SIZE);
#endif
    game_input_t input;
    memset(&input, 0, sizeof(input));
    u32 held = 0;
    reset_service_counts();

    size_t frames = size / DRIVER_FRAME_BYTES;
    if (frames > FUZZ_MAX_FRAMES) {
        frames = FUZZ_MAX_FRAMES;
    }
    u32 frame_number = 0;
    for (size_t i = 0; i < frames; ++i) {
        frame_number = u32(i) + 1;
        driver_frame_t frame = decode_driver_frame(data + i * DRIVER_FRAME_BYTES);
        if (!driver_run_frame(memory, GAME_MEMORY_SIZE, &input, &held, frame, frame_number)) {
            break;
        }
    }
    if (frame_number > 0) {
        driver_check_all((const game_state_t*)memory, frame_number);
    }
    return 0;
}
