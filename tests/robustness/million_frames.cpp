// The long run of the game without a window: a million frames (or the count
// given) of random play from a fixed seed through the fuzz driver
// (harness/game_driver.h), checking the world's invariants after every frame
// and the whole pool every TAIL_SLICES frames and at the end. The input looks
// like a restless player, not like noise: the play keys change state often,
// the player runs one way for a second or two at a time, the debug keys (F3
// regenerate, F4 reset, F5 reload) come now and then, Escape never; frame times are mostly one
// step, sometimes none, a sliver, several steps or a 0.25 s stall. Exits 0 after printing what the
// run went through; a broken invariant aborts. Usage: million_frames [FRAMES [SEED]]
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "api/game.h"
#include "harness/game_driver.h"
#include "harness/game_invariants.h"
#include "harness/service_tables.h"

namespace
{

constexpr u32 DEFAULT_FRAMES = 1000000;

u64 rng_state;

// xorshift64*: the same numbers on both builds.
u32 next_random()
{
    rng_state ^= rng_state >> 12;
    rng_state ^= rng_state << 25;
    rng_state ^= rng_state >> 27;
    return u32((rng_state * 0x2545F4914F6CDD1Dull) >> 32);
}

// Chance per frame, in 1/65536, that a button changes state.
u32 toggle_chance(i32 button)
{
    switch (button) {
    case BUTTON_ESCAPE:
        return 0;
    case BUTTON_F3:
        return 24; // a regenerated level every ~2700 frames
    case BUTTON_F4:
        return 8; // a reset every ~8000 frames: time to climb and die
    case BUTTON_F5:
        return 32;
    case BUTTON_Z:
        return 10923; // jumps: about one press every 12 frames
    case BUTTON_UP:
    case BUTTON_DOWN:
    case BUTTON_X:
    case BUTTON_S:
    case BUTTON_A:
        return 3277;
    case BUTTON_LEFT:
    case BUTTON_RIGHT:
        return 0; // held by the run's direction, below
    default:
        return 512;
    }
}

f64 random_dt()
{
    u32 roll = next_random() % 100;
    if (roll < 5) {
        return DRIVER_DT_TABLE[0];
    }
    if (roll < 10) {
        return DRIVER_DT_TABLE[1];
    }
    if (roll < 80) {
        return DRIVER_DT_TABLE[2];
    }
    if (roll < 95) {
        return DRIVER_DT_TABLE[3];
    }
    return DRIVER_DT_TABLE[4];
}

// Random keys seldom climb the twenty tiles to the first walker, so now and
// then the run puts the player, down to its last heart, beside a walker (in
// the walker's free space, on its floor): the next contact pass ends the
// life, and the death screen, its countdown and the restart get their share
// of the random frames too.
void stage_a_death(game_state_t* state)
{
    entity_t* walker = state->entity_lists[ENTITY_WALKER];
    entity_t* player = &state->entities[0];
    if (state->mode != MODE_PLAYING || walker == nullptr || player->player.hurt_timer != 0) {
        return;
    }
    const f32 beside = 0.5f; // world units left of the walker's centre
    player->position = vec2_t{walker->position.x - beside, walker->position.y};
    player->prev_position = player->position;
    player->velocity = vec2_t{0.0f, 0.0f};
    player->player.health = 1;
}

} // namespace

int main(int argc, char** argv)
{
    u32 frames = argc > 1 ? u32(strtoul(argv[1], nullptr, 10)) : DEFAULT_FRAMES;
    rng_state = argc > 2 ? strtoull(argv[2], nullptr, 10) : 0x7e7e1c5ull;
    if (rng_state == 0) {
        rng_state = 1;
    }
    void* memory = calloc(1, GAME_MEMORY_SIZE);
    if (memory == nullptr) {
        fprintf(stderr, "million_frames: cannot allocate the game memory\n");
        return 1;
    }
    const game_state_t* state = (const game_state_t*)memory;
    game_input_t input;
    memset(&input, 0, sizeof(input));
    u32 held = 0;
    driver_frame_t frame = {DRIVER_DT_TABLE[2], 0};

    u64 frames_in_mode[3] = {};
    u32 deaths = 0;
    u32 max_entities = 0;
    u32 lowest_health = ~0u;
    f32 highest_y = 0.0f;
    i32 last_mode = MODE_TITLE;
    for (u32 n = 1; n <= frames; ++n) {
        frame.dt_seconds = random_dt();
        for (i32 button = 0; button < BUTTON_COUNT; ++button) {
            if (next_random() % 65536 < toggle_chance(button)) {
                frame.held ^= 1u << button;
            }
        }
        // The player runs one way for a second or two, then picks again:
        // left, right, both or neither.
        const u32 direction_change = 1092; // in 1/65536 per frame: every ~60 frames
        if (next_random() % 65536 < direction_change) {
            const u32 arrows = 1u << BUTTON_LEFT | 1u << BUTTON_RIGHT;
            frame.held = (frame.held & ~arrows) | (next_random() % 4) << BUTTON_LEFT;
        }
        const u32 frames_between_deaths = 20000;
        if (n % frames_between_deaths == 0) {
            stage_a_death((game_state_t*)memory);
        }
        if (!driver_run_frame(memory, GAME_MEMORY_SIZE, &input, &held, frame, n)) {
            fprintf(stderr, "million_frames: the game ended at frame %u without Escape\n", n);
            free(memory);
            return 1;
        }
        if (state->mode >= MODE_TITLE && state->mode <= MODE_DEAD) {
            frames_in_mode[state->mode] += 1;
        }
        if (state->mode == MODE_DEAD && last_mode != MODE_DEAD) {
            deaths += 1;
        }
        last_mode = state->mode;
        const entity_t* player = &state->entities[0];
        if (player->player.health < lowest_health) {
            lowest_health = player->player.health;
        }
        if (player->position.y > highest_y) {
            highest_y = player->position.y;
        }
        if (state->entity_count > max_entities) {
            max_entities = state->entity_count;
        }
        if (n % TAIL_SLICES == 0) {
            driver_check_all(state, n);
        }
    }
    driver_check_all(state, frames);
    free(memory);
    state = nullptr;
    service_counts_t counts = service_counts();
    printf("million_frames: %u frames: title %llu, playing %llu, dead %llu; %u deaths; "
           "lowest health %u, highest y %.1f; at most %u records; %llu commands, %llu sounds "
           "played, %llu asset loads\n",
           frames, (unsigned long long)frames_in_mode[MODE_TITLE],
           (unsigned long long)frames_in_mode[MODE_PLAYING],
           (unsigned long long)frames_in_mode[MODE_DEAD], deaths, lowest_health, (f64)highest_y,
           max_entities, (unsigned long long)counts.commands,
           (unsigned long long)counts.sounds_played,
           (unsigned long long)(counts.images_loaded + counts.sounds_loaded));
    // A run that never played, or never died, left part of the game untried.
    if (frames >= 100000 && (frames_in_mode[MODE_PLAYING] == 0 || deaths == 0)) {
        fprintf(stderr, "million_frames: the run never played or never died\n");
        return 1;
    }
    return 0;
}
