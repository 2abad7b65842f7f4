// See game_driver.h.
#include "harness/game_driver.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "api/game.h"
#include "harness/game_invariants.h"
#include "harness/service_tables.h"
#include "harness/world_records.h"
#include "tape/buttons.h"

const f64 DRIVER_DT_TABLE[DRIVER_DT_CHOICES] = {
    0.0,                     // nothing happened since the last frame
    1e-6,                    // a sliver: no step, the accumulator creeps
    (f64)STEP_SECONDS,       // one step
    3.0 * (f64)STEP_SECONDS, // three steps
    0.25,                    // a long stall
};

namespace
{

[[noreturn]] void broken(const char* what, u32 frame_number)
{
    fprintf(stderr, "game driver: frame %u: %s\n", frame_number, what);
    abort();
}

// Records one more generated level takes, measured on the game once.
u32 level_records()
{
    static const u32 records = measure_world_records().per_level;
    return records;
}

} // namespace

driver_frame_t decode_driver_frame(const u8* bytes)
{
    driver_frame_t frame;
    const u8 escape_marker = 0xF0; // high nibble of byte 0 that holds Escape
    const u32 escape = button_bit(BUTTON_ESCAPE);
    frame.dt_seconds = DRIVER_DT_TABLE[(bytes[0] & 0x0F) % DRIVER_DT_CHOICES];
    frame.held = (u32(bytes[1]) | u32(bytes[2]) << 8 | u32(bytes[3]) << 16) & ALL_BUTTONS;
    frame.held &= ~escape;
    if ((bytes[0] & escape_marker) == escape_marker) {
        frame.held |= escape;
    }
    return frame;
}

bool driver_run_frame(void* memory, u64 memory_size, game_input_t* input, u32* held,
                      driver_frame_t frame, u32 frame_number)
{
    const game_state_t* state = (const game_state_t*)memory;
    u32 f3 = button_bit(BUTTON_F3);
    bool presses_f3 = (frame.held & f3) != 0 && (*held & f3) == 0;
    if (presses_f3 && state->entity_count + level_records() > MAX_ENTITIES) {
        frame.held &= ~f3;
    }
    apply_held_buttons(input, *held, frame.held);
    *held = frame.held;
    set_service_frame(frame_number);

    platform_api_t services = counting_services();
    bool keep_going =
        game_update_and_render(memory, memory_size, frame.dt_seconds, input, &services);
    if (const char* problem = check_game_invariants(state, frame_number)) {
        broken(problem, frame_number);
    }
    if (!(state->interpolation >= 0.0f && state->interpolation <= 1.0f) &&
        state->mode == MODE_PLAYING) {
        // Interpolation must stay a blend factor, or drawing extrapolates.
        broken("interpolation outside 0..1 in play", frame_number);
    }
    return keep_going;
}

void driver_check_all(const game_state_t* state, u32 frame_number)
{
    if (const char* problem = check_game_invariants(state, ~0u)) {
        broken(problem, frame_number);
    }
}
