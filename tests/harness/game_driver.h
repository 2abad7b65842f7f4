// Runs the game on random frames without a window: the bytes of an input
// become a sequence of frames (a frame time from a small table and the state
// of every button), each frame goes through game_update_and_render on the
// caller's zeroed block with the harness's counting services (which draw
// nothing, load small fixed assets and play nothing, and count), and the
// world's invariants are checked after every frame. Used by the game fuzz
// target and the long-run tests; main thread, one run at a time (the
// services' counters are static).
#pragma once

#include "api/input.h"
#include "api/platform_api.h"
#include "api/types.h"
#include "game/game_state.h"

constexpr u32 DRIVER_FRAME_BYTES = 4; // bytes of input per frame

// Frame times the decoder picks from: none, a sliver, one step, several
// steps, and the longest frame a stalled machine is likely to deliver.
constexpr u32 DRIVER_DT_CHOICES = 5;
extern const f64 DRIVER_DT_TABLE[DRIVER_DT_CHOICES]; // seconds

struct driver_frame_t {
    f64 dt_seconds;
    u32 held; // bit b set: button b is held during the frame
};

// Frame `bytes[0..3]`: dt from (bytes[0] & 15) % DRIVER_DT_CHOICES, the held
// buttons from the 21 low bits of bytes[1..3] (little-endian), except Escape,
// which is held only when the high nibble of bytes[0] is 15: otherwise most
// random inputs would end at their first frames.
driver_frame_t decode_driver_frame(const u8* bytes);

// Applies the frame's held buttons to `input` through the key-event rule (the
// ones let go first, then the ones newly down: tape/buttons.h), runs one game frame and
// checks the invariants (slice `frame_number` of the pool's tail). When the
// frame would press F3 with too little room left in the pool for another
// level, F3 is left up: the pool running out is a defined end of the program
// and tested elsewhere. Returns false when the game asked to end (Escape);
// calls abort() after printing the problem when an invariant is broken.
bool driver_run_frame(void* memory, u64 memory_size, game_input_t* input, u32* held,
                      driver_frame_t frame, u32 frame_number);

// Checks the whole pool (tail included); abort() with the problem when broken.
void driver_check_all(const game_state_t* state, u32 frame_number);
