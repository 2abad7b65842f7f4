// The benchmarks' game frame (see frame_workload.h).
#include "bench/frame_workload.h"

#include <stdlib.h>

#include "api/game.h"
#include "assets/loaders.h"
#include "game/game_state.h"
#include "harness/game_block.h"
#include "harness/service_tables.h"
#include "tape/buttons.h"

namespace
{

constexpr f64 FRAME_SECONDS = 1.0 / 60.0; // s, one displayed frame at 60 Hz
constexpr i32 SCRIPT_FRAMES = 240;        // frames; the input pattern repeats after 4 s
constexpr i32 WARM_UP_FRAMES = 60;        // frames played before any timing

// A key held from frame `from` to frame `to` (exclusive) of the pattern.
struct held_key_t {
    i32 button;
    i32 from;
    i32 to;
};

// Each range is half-open and ranges of different buttons may overlap: frame 75 holds right, up
// and x, while frame 76 has already let x go. The last range ends at 235, so frames 235 to 239
// hold nothing before the pattern starts over with right.
constexpr held_key_t SCRIPT[] = {
    {BUTTON_RIGHT, 0, 110}, {BUTTON_Z, 10, 30},   {BUTTON_Z, 50, 62},   {BUTTON_UP, 70, 90},
    {BUTTON_X, 72, 76},     {BUTTON_X, 84, 100},  {BUTTON_S, 100, 118}, {BUTTON_LEFT, 120, 230},
    {BUTTON_Z, 130, 150},   {BUTTON_Z, 170, 180}, {BUTTON_X, 185, 189}, {BUTTON_S, 205, 235},
};

// The buttons the pattern holds in frame f.
u32 held_in_frame(i32 f)
{
    u32 held = 0;
    for (const held_key_t& key : SCRIPT) {
        if (f >= key.from && f < key.to) {
            held |= button_bit(key.button);
        }
    }
    return held;
}

bool run_frame(frame_workload_t* workload)
{
    return game_update_and_render(workload->memory, GAME_MEMORY_SIZE, FRAME_SECONDS,
                                  &workload->input, &workload->services);
}

bool in_play(const frame_workload_t* workload)
{
    return ((const game_state_t*)workload->memory)->mode == MODE_PLAYING;
}

} // namespace

bool workload_start(frame_workload_t* workload)
{
    *workload = {};
    workload->memory = calloc(1, (size_t)GAME_MEMORY_SIZE);
    if (workload->memory == nullptr) {
        return false;
    }
    workload->services = counting_services();
    workload->services.load_image = load_image;
    workload->services.load_sound = load_sound;

    // The title frame, then z held until the mode changes.
    run_frame(workload);
    // This press and release bypass `held`, which stays 0. Since z is up again before the warm-up,
    // that still matches the input when workload_frame first compares masks.
    apply_button_event(&workload->input, BUTTON_Z, true);
    run_frame(workload);
    apply_button_event(&workload->input, BUTTON_Z, false);
    if (!in_play(workload)) {
        workload_finish(workload);
        return false;
    }
    // The warm-up advances the pattern too, so a caller's first frame is pattern frame 60, with
    // right and z held.
    for (i32 f = 0; f < WARM_UP_FRAMES; ++f) {
        workload_frame(workload);
    }
    return true;
}

bool workload_fill_pool(frame_workload_t* workload, u32 wanted_records)
{
    const game_state_t* game = (const game_state_t*)workload->memory;
    // Zero until a level has been added, so the first press needs only a free record. After that
    // the last press's growth predicts the next: going from 50 to 90 records allows another press
    // only if 90 + 40 is below MAX_ENTITIES.
    u32 level_records = 0;
    while (game->entity_count < wanted_records &&
           game->entity_count + level_records < MAX_ENTITIES) {
        const u32 before = game->entity_count;
        apply_button_event(&workload->input, BUTTON_F3, true);
        run_frame(workload);
        // The release gets its own frame so that the next pass is a new press. Neither frame moves
        // the pattern on.
        apply_button_event(&workload->input, BUTTON_F3, false);
        run_frame(workload);
        level_records = game->entity_count - before;
    }
    return in_play(workload);
}

bool workload_frame(frame_workload_t* workload)
{
    // `frame` itself keeps counting; only the lookup wraps, so frame 240 reads the pattern at 0.
    const u32 now = held_in_frame(workload->frame % SCRIPT_FRAMES);
    apply_held_buttons(&workload->input, workload->held, now);
    workload->held = now;
    workload->frame += 1;
    run_frame(workload);
    return in_play(workload);
}

void workload_finish(frame_workload_t* workload)
{
    if (workload->memory != nullptr) {
        release_game_block(workload->memory);
        // Clearing the pointer makes a second call do nothing, also after a failed workload_start.
        workload->memory = nullptr;
    }
}
