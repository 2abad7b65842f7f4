// The game's frame through its one entry, on a recording services table: the
// first frame, the world reset, Escape and the debug keys, the modes, and the
// fixed-step loop's arithmetic.
#include <gtest/gtest.h>

#include <cmath>

#include "api/game.h"
#include "api/input.h"
#include "game/collision.h"
#include "game/entity_pool.h"
#include "game/game_frame.h"
#include "harness/service_tables.h"
#include "tape/buttons.h"
#include "tests/game/game_test_support.h"

namespace
{

// Drives the game one frame at a time: a test sets keys, calls frame() with a chosen length, then
// reads the game state, the buttons' transition counts and what the services recorded. State,
// input and recording all last through a test, so one that looks at a later frame's commands alone
// calls recording_reset() first. Mode, countdown and accumulator are often written directly into
// the state to set up a case. The last test goes below the frame and compares one run_step with
// sweep_move applied alone.
const f64 STEP = (f64)STEP_SECONDS; // s, the step as the loop widens it

class GameFrame : public testing::Test
{
protected:
    void SetUp() override
    {
        recording_reset();
        services = recording_services();
        memset(&input, 0, sizeof(input));
    }

    // Adds to the recording without emptying it. The result is the game's own: false on a frame in
    // which Escape was pressed.
    bool frame(f64 dt_seconds)
    {
        return game_update_and_render(block.memory, GAME_MEMORY_SIZE, dt_seconds, &input,
                                      &services);
    }

    // A key going down (or up) before the next frame, as the shell reports it.
    void key(i32 button, bool down)
    {
        apply_button_event(&input, button, down);
    }

    // The first frame, then play started and z let go again.
    void start_playing()
    {
        key(BUTTON_Z, true);
        frame(STEP);
        key(BUTTON_Z, false);
        ASSERT_EQ(state()->mode, MODE_PLAYING);
    }

    game_state_t* state() const
    {
        return block.state();
    }

    // Steps run so far, from the simulated time (exact while it is small).
    int steps_so_far() const
    {
        // Rounding to the nearest whole absorbs the f32 error of the summed steps; a plain cast
        // could drop a step when the sum falls a hair short.
        return (int)lround((f64)state()->total_time / STEP);
    }

    game_block_t block;
    platform_api_t services;
    game_input_t input;
};

TEST_F(GameFrame, FirstFrameUploadsBeforeTheClearAndResetsTheWorld)
{
    EXPECT_TRUE(frame(STEP));
    const game_state_t* s = state();
    // Five uploads, the clear and at least the flush make seven, which also keeps the fixed
    // indexes below in range.
    ASSERT_GE(recording.commands.size(), 7u);
    for (int slot = 0; slot < GAME_TEXTURE_COUNT; ++slot) {
        const render_command_t& c = recording.commands[slot];
        ASSERT_EQ(c.type, RENDER_UPLOAD_TEXTURE) << slot;
        EXPECT_EQ(c.upload.slot, slot);
        // The upload must point at the image kept in the game state, not at a copy.
        EXPECT_EQ(c.upload.image, &s->images[slot]);
    }
    const render_command_t& clear = recording.commands[5];
    ASSERT_EQ(clear.type, RENDER_CLEAR);
    EXPECT_EQ(clear.clear.color.r, 0.0f);
    EXPECT_EQ(clear.clear.color.a, 0.0f);
    EXPECT_EQ(recording.commands.back().type, RENDER_FLUSH);
    EXPECT_EQ(recorded_of_type(RENDER_FLUSH).size(), 1u);
    EXPECT_EQ(recorded_of_type(RENDER_CLEAR).size(), 1u);

    const char* images[] = {"data/planet.png", "data/tile_01.png", "data/heart.png",
                            "data/heart_container.png", "data/walker.png"};
    ASSERT_EQ(recording.images_loaded.size(), 5u);
    for (int i = 0; i < 5; ++i) {
        EXPECT_STREQ(recording.images_loaded[i], images[i]);
    }
    ASSERT_EQ(recording.sounds_loaded.size(), 2u);
    EXPECT_STREQ(recording.sounds_loaded[0], "data/pickup_heart.wav");
    EXPECT_STREQ(recording.sounds_loaded[1], "data/jump.wav");
    EXPECT_EQ(s->sound_jump.sample_count, 4u);

    EXPECT_EQ(s->is_initialized, 1);
    EXPECT_EQ(s->reset_requested, 0);
    EXPECT_EQ(s->mode, MODE_TITLE);
    EXPECT_EQ(s->arena.base, (u8*)block.memory);
    EXPECT_EQ(s->arena.size, GAME_MEMORY_SIZE);
    // The state sits at the start of the block the arena covers, so the arena counts it as used
    // and nothing more has been taken.
    EXPECT_EQ(s->arena.used, sizeof(game_state_t));
    // The frame was a full step long, yet the title screen neither ran a step nor stored the time.
    EXPECT_EQ(s->total_time, 0.0f);
    EXPECT_EQ(s->step_accumulator, 0.0f);
}

TEST_F(GameFrame, ResetPlacesPlayerHookAndCamera)
{
    frame(STEP);
    const game_state_t* s = state();
    // Player, hook and camera take slots 0 to 2, and the level's own entities fill the other 50.
    EXPECT_EQ(s->entity_count, 53u);
    const entity_t& player = s->entities[0];
    EXPECT_EQ(player.type, (u32)ENTITY_PLAYER);
    EXPECT_EQ(player.position.x, 8.0f);
    EXPECT_EQ(player.position.y, 1.01f);
    EXPECT_EQ(player.size.x, 0.8f);
    EXPECT_EQ(player.size.y, 0.9f);
    EXPECT_EQ(player.player.max_health, 10);
    EXPECT_EQ(player.player.health, 3);
    EXPECT_EQ(player.player.facing, 1.0f);
    EXPECT_EQ(player.player.hook, &s->entities[1]);
    EXPECT_EQ(s->entity_lists[ENTITY_PLAYER], &s->entities[0]);

    const entity_t& hook = s->entities[1];
    EXPECT_EQ(hook.type, (u32)ENTITY_HOOK);
    EXPECT_EQ(hook.hook.held, 1);
    EXPECT_EQ(hook.size.x, 0.4f);
    EXPECT_EQ(hook.position.y, 1.01f);
    EXPECT_EQ(s->entity_lists[ENTITY_HOOK], &s->entities[1]);

    const entity_t& camera = s->entities[2];
    EXPECT_EQ(s->camera, &s->entities[2]);
    EXPECT_EQ(camera.type, (u32)ENTITY_CAMERA);
    EXPECT_EQ(camera.camera.target, &s->entities[0]);
    EXPECT_EQ(camera.size.x, 17.0f);
    EXPECT_EQ(camera.size.y, 9.5625f);
    EXPECT_EQ(camera.position.x, 8.0f);
    // The camera's position is the view's lower edge: 1.01 - 2.78125 = -1.77125, and half the
    // height, 4.78125, above that puts the view's centre at 3.01, two units over the player's
    // feet.
    EXPECT_EQ(camera.position.y, 1.01f - 2.78125f);
    EXPECT_EQ(s->entity_lists[ENTITY_NONE], nullptr);
}

TEST_F(GameFrame, EscapeSubmitsOnlyTheClear)
{
    key(BUTTON_ESCAPE, true);
    EXPECT_FALSE(frame(STEP));
    // The first frame's five uploads and the clear; a quitting frame stops there, without a flush.
    ASSERT_EQ(recording.commands.size(), 6u);
    EXPECT_EQ(recording.commands[5].type, RENDER_CLEAR);

    recording_reset();
    // Taking the count away while ended_down stays set turns the press into a held key, and
    // quitting needs a new transition.
    input.buttons[BUTTON_ESCAPE].half_transition_count = 0;
    EXPECT_TRUE(frame(STEP)) << "Escape held from an earlier frame does not quit";
    EXPECT_EQ(recording.commands.back().type, RENDER_FLUSH);

    recording_reset();
    // Up and down again between two frames ends in the same level but counts as a fresh press, so
    // the game quits again. The textures are already uploaded, which leaves the clear alone.
    key(BUTTON_ESCAPE, false);
    key(BUTTON_ESCAPE, true);
    EXPECT_FALSE(frame(STEP));
    ASSERT_EQ(recording.commands.size(), 1u);
    EXPECT_EQ(recording.commands[0].type, RENDER_CLEAR);
}

TEST_F(GameFrame, ZHeldOnTheFirstFrameStartsPlayWithTheFirstStepsNextFrame)
{
    key(BUTTON_Z, true);
    frame(STEP);
    EXPECT_EQ(state()->mode, MODE_PLAYING);
    EXPECT_EQ(steps_so_far(), 0);
    // The press that started play is still counted after this frame; the first step, one frame
    // later, is what clears it.
    EXPECT_EQ(input.buttons[BUTTON_Z].half_transition_count, 1u) << "no step, no clearing";
    frame(STEP);
    EXPECT_EQ(steps_so_far(), 1);
    EXPECT_EQ(input.buttons[BUTTON_Z].half_transition_count, 0u);
}

TEST_F(GameFrame, StepLoopArithmetic)
{
    // The expected values follow one rule: add the frame's time to the accumulator, then take off
    // a step for as long as it is above zero. From 0, a frame of 1.5 steps goes 1.5, 0.5, -0.5:
    // two steps run. Interpolation is 1 plus the rest in steps, here 0.5. A tenth of a second is
    // six steps and a tiny remainder, so a seventh step runs and interpolation ends just above 0.
    struct case_t {
        const char* name;
        // Never above zero between frames; -0.5 of a step means the simulation is half a step
        // ahead of real time.
        f32 accumulator;
        f64 dt_seconds;
        int steps;
        f32 interpolation;
    };
    const case_t cases[] = {
        {"one and a half steps", 0.0f, 1.5 * STEP, 2, 0.5f},
        {"exactly one step", 0.0f, STEP, 1, 1.0f},
        {"six tenths of a step", 0.0f, 0.6 * STEP, 1, 0.6f},
        {"no time", 0.0f, 0.0, 0, 1.0f},
        {"no time, ahead by half a step", (f32)(-0.5 * STEP), 0.0, 0, 0.5f},
        {"a tenth of a second leaves a tiny rest", 0.0f, 0.1, 7, 0.0f},
        {"three steps and a bit", 0.0f, 3.25 * STEP, 4, 0.25f},
    };
    start_playing();
    for (const case_t& c : cases) {
        // Overwriting the accumulator frees each case from the rest the one before it left.
        state()->step_accumulator = c.accumulator;
        int before = steps_so_far();
        // steps_in_frame has to foretell the count that the real frame then runs.
        EXPECT_EQ(steps_in_frame(c.accumulator, c.dt_seconds), (u32)c.steps) << c.name;
        frame(c.dt_seconds);
        EXPECT_EQ(steps_so_far() - before, c.steps) << c.name;
        EXPECT_NEAR(state()->interpolation, c.interpolation, 1e-5f) << c.name;
        // The bounds hold for every case: interpolation lies in (0, 1] and the accumulator in
        // (-STEP_SECONDS, 0]. The two say the same thing, because a rest of zero means
        // interpolation 1.
        EXPECT_GT(state()->interpolation, 0.0f) << c.name;
        EXPECT_LE(state()->interpolation, 1.0f) << c.name;
        EXPECT_LE(state()->step_accumulator, 0.0f) << c.name;
        EXPECT_GT(state()->step_accumulator, -STEP_SECONDS) << c.name;
    }
}

TEST_F(GameFrame, ExactStepLeavesTheClockAtZero)
{
    start_playing();
    // STEP is the f32 step widened, so taking one step off it leaves exactly 0. A frame of 1.0 /
    // 60.0 in f64 differs in the low bits and would not cancel.
    frame(STEP);
    EXPECT_EQ(state()->step_accumulator, 0.0f);
    EXPECT_EQ(state()->interpolation, 1.0f);
    EXPECT_EQ(state()->total_time, STEP_SECONDS);

    // A zero-length frame now runs no step and leaves a press for the next one.
    key(BUTTON_A, true);
    frame(0.0);
    EXPECT_EQ(state()->total_time, STEP_SECONDS);
    EXPECT_EQ(input.buttons[BUTTON_A].half_transition_count, 1u);
    frame(STEP);
    EXPECT_EQ(input.buttons[BUTTON_A].half_transition_count, 0u);
}

TEST_F(GameFrame, APressActsInTheFirstStepOfAFrameOnly)
{
    start_playing();
    frame(STEP); // the player settles on the floor
    // Drops what the settling step recorded, so the sounds counted below belong to the three-step
    // frame.
    recording_reset();
    key(BUTTON_Z, true);
    frame(3.0 * STEP);
    // Three steps ran on one press, and the jump sounded once.
    EXPECT_EQ(recording.sounds_played.size(), 1u);
    if (!recording.sounds_played.empty()) {
        EXPECT_EQ(recording.sounds_played[0], &state()->sound_jump);
    }
    EXPECT_EQ(input.buttons[BUTTON_Z].half_transition_count, 0u);
}

TEST_F(GameFrame, DeathCountdownEndsInThe181stFrame)
{
    start_playing();
    // F3 adds 50 entities, which makes the later rebuild visible: 103 until it happens, 53 after.
    key(BUTTON_F3, true);
    frame(STEP);
    key(BUTTON_F3, false);
    ASSERT_EQ(state()->entity_count, 103u);

    state()->mode = MODE_DEAD;
    state()->death_countdown = 3.0f;
    f32 time_at_death = state()->total_time;
    int frames = 0;
    // The limit on frames ends the loop even if the countdown never runs out.
    while (state()->mode == MODE_DEAD && frames < 1000) {
        frame(1.0 / 60.0);
        frames += 1;
        // Three seconds are 180 frames on paper, but rounding in the repeated subtraction leaves a
        // sliver above zero, so it takes one more frame to end.
        if (frames == 180) {
            EXPECT_GT(state()->death_countdown, 0.0f);
        }
    }
    EXPECT_EQ(frames, 181);
    EXPECT_EQ(state()->mode, MODE_PLAYING);
    // The end of the countdown only asks for the reset. The old world stays through this frame,
    // and the next one rebuilds it.
    EXPECT_EQ(state()->reset_requested, 1);
    EXPECT_EQ(state()->total_time, time_at_death) << "no step runs while dead";
    EXPECT_EQ(state()->entity_count, 103u);
    frame(STEP);
    EXPECT_EQ(state()->reset_requested, 0);
    EXPECT_EQ(state()->entity_count, 53u);
}

TEST_F(GameFrame, F4WhileDeadRebuildsTheWorldButKeepsTheDeathScreen)
{
    start_playing();
    key(BUTTON_F3, true);
    frame(STEP);
    key(BUTTON_F3, false);
    state()->mode = MODE_DEAD;
    state()->death_countdown = 1.0f;

    key(BUTTON_F4, true);
    // The countdown goes 1.0, 0.75, 0.5, 0. These values are exact in binary, so the test can
    // compare for equality, and reaching exactly zero is enough to end the death screen.
    frame(0.25);
    key(BUTTON_F4, false);
    // The key sets the request and the next frame carries it out, so the extra entities are still
    // there.
    EXPECT_EQ(state()->reset_requested, 1);
    EXPECT_EQ(state()->entity_count, 103u);
    frame(0.25);
    EXPECT_EQ(state()->entity_count, 53u);
    EXPECT_EQ(state()->mode, MODE_DEAD);
    EXPECT_EQ(state()->death_countdown, 0.5f);
    frame(0.5);
    EXPECT_EQ(state()->mode, MODE_PLAYING);
    EXPECT_EQ(state()->reset_requested, 1);
}

// F4 in play rebuilds the world but not the clock: the accumulator keeps the
// half step the simulation is ahead, total_time goes on, the mode and the
// loaded assets stay.
TEST_F(GameFrame, WorldResetKeepsTheClockTheModeAndTheAssets)
{
    start_playing();
    key(BUTTON_RIGHT, true);
    // Two and a half steps of time run three steps, leaving the accumulator at about minus half a
    // step.
    frame(2.5 * STEP);
    key(BUTTON_RIGHT, false);
    key(BUTTON_F3, true);
    // A zero-length frame still handles the debug key but runs no step, so the clock stays as it
    // was.
    frame(0.0);
    key(BUTTON_F3, false);
    ASSERT_EQ(state()->entity_count, 103u);
    ASSERT_NE(state()->entities[0].position.x, 8.0f) << "the player has run off its start";
    const f32 accumulator = state()->step_accumulator;
    const f32 total_time = state()->total_time;
    ASSERT_LT(accumulator, 0.0f);
    ASSERT_GT(total_time, 0.0f);
    // Copies taken before the reset; comparing their pointers afterwards shows that the same
    // buffers are still in use.
    const loaded_image_t tile_image = state()->images[TEXTURE_TILE];
    const loaded_sound_t jump_sound = state()->sound_jump;

    recording_reset();
    key(BUTTON_F4, true);
    // Both frames of the reset have no length, so any change in the clock could only come from the
    // reset itself, and exact comparison is fair.
    frame(0.0);
    key(BUTTON_F4, false);
    EXPECT_EQ(state()->reset_requested, 1);
    frame(0.0);
    const game_state_t* s = state();
    EXPECT_EQ(s->reset_requested, 0);
    EXPECT_EQ(s->entity_count, 53u);
    EXPECT_EQ(s->entities[0].position.x, 8.0f);
    EXPECT_EQ(s->entities[0].position.y, 1.01f);
    EXPECT_EQ(s->mode, MODE_PLAYING);
    EXPECT_EQ(s->step_accumulator, accumulator);
    EXPECT_EQ(s->total_time, total_time);
    EXPECT_EQ(s->images[TEXTURE_TILE].pixels, tile_image.pixels);
    EXPECT_EQ(s->sound_jump.samples, jump_sound.samples);
    EXPECT_TRUE(recording.images_loaded.empty());
    EXPECT_TRUE(recording.sounds_loaded.empty());
}

// The camera's previous position is copied with the others at the start of
// every step, so the view blends between where the camera stood at the start
// and at the end of the frame's last step, two units above the player's feet.
TEST_F(GameFrame, CameraBlendsOverTheLastStepOfEachFrame)
{
    start_playing();
    // Out from under the tile of row 2 above the start, so that the jump rises.
    entity_t* player = &state()->entities[0];
    player->position.x = 10.5f;
    player->prev_position.x = 10.5f;
    frame(STEP); // settle on the floor
    key(BUTTON_Z, true);
    // The rest carries over between frames. Starting from 0, the accumulator ends at -0.5, -0.9,
    // -0.65, -0.65 and -0.45 steps, so the interpolation is 0.5, 0.1, 0.35, 0.35 and 0.55, a blend
    // inside the step each time.
    const f64 frame_lengths[] = {1.5 * STEP, 0.6 * STEP, 3.25 * STEP, STEP, 2.2 * STEP};
    for (f64 dt : frame_lengths) {
        SCOPED_TRACE(dt / STEP);
        frame(dt);
        const game_state_t* s = state();
        const entity_t& camera = *s->camera;
        // With a player at rest both camera positions would be equal, and any blend factor would
        // pass.
        ASSERT_NE(player->prev_position.y, player->position.y) << "the player is moving";
        // 2.78125 is half the view's height, 4.78125, less the two units the centre stands above
        // the player's feet.
        EXPECT_EQ(camera.prev_position.y, player->prev_position.y - 2.78125f);
        EXPECT_EQ(camera.position.y, player->position.y - 2.78125f);
        // The player stands at 10.5, yet the camera's x stays at the room's middle.
        EXPECT_EQ(camera.prev_position.x, 8.0f);
        const f32 a = s->interpolation;
        // The comparison below is exact, so the order of the f32 operations matters: a differently
        // arranged blend may round differently.
        const f32 blended =
            (camera.position.y - camera.prev_position.y) * a + camera.prev_position.y;
        EXPECT_EQ(s->view_center_y, blended + 9.5625f * 0.5f);
    }
}

TEST_F(GameFrame, F3TwiceTriplesTheLevelsEntities)
{
    frame(STEP);
    for (int press = 0; press < 2; ++press) {
        key(BUTTON_F3, true);
        frame(STEP);
        key(BUTTON_F3, false);
    }
    EXPECT_EQ(state()->entity_count, 153u);
    EXPECT_EQ(state()->mode, MODE_TITLE);
    // Starts at 3 because F3 copies the level's entities but not the player, hook or camera.
    // Entity 3 has its copies at 53 and 103, and with no step run on the title screen their
    // positions still match.
    for (u32 i = 3; i < 53; ++i) {
        for (u32 copy = 1; copy < 3; ++copy) {
            const entity_t& a = state()->entities[i];
            const entity_t& b = state()->entities[i + 50 * copy];
            EXPECT_EQ(a.type, b.type) << i;
            EXPECT_EQ(a.position.x, b.position.x) << i;
            EXPECT_EQ(a.position.y, b.position.y) << i;
        }
    }
}

TEST_F(GameFrame, F5LoadsAndUploadsTheAssetsAgain)
{
    frame(STEP);
    recording_reset();
    key(BUTTON_F5, true);
    frame(STEP);
    EXPECT_EQ(recording.images_loaded.size(), 5u);
    EXPECT_EQ(recording.sounds_loaded.size(), 2u);
    ASSERT_GE(recording.commands.size(), 6u);
    EXPECT_EQ(recording.commands[0].type, RENDER_CLEAR) << "the reload comes after the clear";
    for (int slot = 0; slot < GAME_TEXTURE_COUNT; ++slot) {
        EXPECT_EQ(recording.commands[1 + slot].type, RENDER_UPLOAD_TEXTURE);
        EXPECT_EQ(recording.commands[1 + slot].upload.slot, slot);
    }
}

TEST_F(GameFrame, TitleAndDeathFramesRunNoStep)
{
    frame(STEP);
    // Half a second would be about 30 steps in play. The title lets the time go by without storing
    // it, so play does not begin with a backlog.
    frame(0.5);
    EXPECT_EQ(state()->total_time, 0.0f);
    EXPECT_EQ(state()->step_accumulator, 0.0f);
    EXPECT_EQ(state()->mode, MODE_TITLE);
}

// The movement pass against the sweep it applies: for walkers standing free,
// embedded in a solid cell, at x = -0 (where adding a zero move flips the
// sign of the zero), with a -0 velocity, and moving into a wall, one step
// leaves each exactly (bit for bit) where the sweep alone takes it.
TEST_F(GameFrame, AStepMovesEachEntityExactlyAsTheSweepDoes)
{
    struct move_case_t {
        const char* what;
        vec2_t position;
        vec2_t velocity;
    };
    const move_case_t cases[] = {
        {"standing on the floor", {4.5f, 1.0f}, {0.0f, 0.0f}},
        {"embedded in the floor", {6.5f, 0.5f}, {0.0f, 0.0f}},
        {"standing at x = -0", {-0.0f, 1.0f}, {0.0f, 0.0f}},
        {"with a -0 velocity", {8.5f, 1.0f}, {-0.0f, -0.0f}},
        {"walking into the wall", {14.5f, 1.0f}, {90.0f, 0.0f}},
        {"falling onto the floor", {10.5f, 3.0f}, {0.0f, -100.0f}},
    };
    // No frame runs in this test: it works on the zero-filled state directly, with a floor in row
    // 0 and one wall cell at row 1, column 15.
    game_state_t* s = state();
    for (int column = 0; column < WORLD_COLUMNS; ++column) {
        set_tile(s, 0, column, 1);
    }
    set_tile(s, 1, 15, 1);

    entity_t expected[sizeof(cases) / sizeof(cases[0])];
    entity_t* walkers[sizeof(cases) / sizeof(cases[0])];
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
        entity_t* w = allocate_entity(s, ENTITY_WALKER);
        w->position = cases[i].position;
        w->velocity = cases[i].velocity;
        w->size = vec2_t{0.8f, 0.8f};
        w->walker.health = 3;
        walkers[i] = w;
        // The sweep alone, from the same start, on a copy.
        expected[i] = *w;
        // The sweep gets its start in prev_position and the wanted end in position. The wall case
        // moves 90 * 1/60 = 1.5 units, from 14.5 to 16.0, into the wall's column.
        expected[i].prev_position = w->position;
        expected[i].position.y = STEP_SECONDS * w->velocity.y + w->position.y;
        expected[i].position.x = STEP_SECONDS * w->velocity.x + w->position.x;
        sweep_move(s, &expected[i]);
    }
    row_buckets_t buckets;
    // Built once every walker has its place, since the step works from these buckets.
    build_row_buckets(s, &buckets);
    run_step(s, &input, &services, &buckets);
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
        // Comparing bytes tells -0 from +0, which == treats as equal.
        EXPECT_EQ(memcmp(&walkers[i]->position, &expected[i].position, sizeof(vec2_t)), 0)
            << cases[i].what << ": at (" << walkers[i]->position.x << ", " << walkers[i]->position.y
            << "), the sweep gives (" << expected[i].position.x << ", " << expected[i].position.y
            << ")";
    }
}

} // namespace
