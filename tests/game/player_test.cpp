// The player's and the hook's rules: running, braking, gravity, jumping with
// its grace steps and sustain, throwing, pulling, reeling and picking up the
// hook, and hanging from ledges. Single operations on a prepared state where a
// rule is exact; whole fixed steps where the order of the passes matters.
#include "tests/game/rules_fixture.h"

#include <vector>

namespace
{

constexpr f32 START_X = 8.0f;  // world units, the player's start
// The gap of 0.01 is within the 0.04 reach of the ground probe, so a player placed here counts as
// standing.
constexpr f32 START_Y = 1.01f; // world units, just above the floor
// Both gravities are the speed lost in one step, not an acceleration per second. Full gravity is
// one and a half times the light one.
constexpr f32 LIGHT_GRAVITY = 0.98100007f;
constexpr f32 FULL_GRAVITY = 1.4715002f;
constexpr f32 MOVED_SPEED_TOLERANCE = 1e-3f; // tiles/s, speeds recomputed from a move

using PlayerRules = RulesFixture;

// --- Running and braking --------------------------------------------------------

TEST_F(PlayerRules, HorizontalControlOnTheGround)
{
    struct row_t {
        const char* name;
        std::vector<i32> held;
        bool hook_loose;
        bool hanging;
        f32 vx_before;
        f32 vx_after;
        f32 facing_after;
    };
    // A direction key changes the speed by 1.5 per step and no direction brakes it to 0.6 of its
    // value. With both keys 3.0 - 1.5 + 1.5 stays 3.0, and right decides the facing. The clamp
    // comes after the change: 9.5 + 1.5 = 11 becomes 10.
    const row_t rows[] = {
        {"no key brakes", {}, false, false, 3.0f, 3.0f * 0.6f, -1.0f},
        {"the a key brakes like no key", {BUTTON_A}, false, false, 3.0f, 3.0f * 0.6f, -1.0f},
        {"left", {BUTTON_LEFT}, false, false, 3.0f, 1.5f, -1.0f},
        {"right", {BUTTON_RIGHT}, false, false, 3.0f, 4.5f, 1.0f},
        {"left and right cancel, facing right",
         {BUTTON_LEFT, BUTTON_RIGHT},
         false,
         false,
         3.0f,
         3.0f,
         1.0f},
        {"x held with the hook loose keeps the speed", {BUTTON_X}, true, false, 3.0f, 3.0f, -1.0f},
        {"x held with the hook in hand brakes", {BUTTON_X}, false, false, 3.0f, 3.0f * 0.6f, -1.0f},
        {"right clamped at 10", {BUTTON_RIGHT}, false, false, 9.5f, 10.0f, 1.0f},
        {"left clamped at -10", {BUTTON_LEFT}, false, false, -9.5f, -10.0f, -1.0f},
        {"hanging ignores the keys", {BUTTON_RIGHT}, false, true, 3.0f, 0.0f, -1.0f},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.name);
        // The rows share one fixture, so the world and the keys must be put back for each of them.
        // Otherwise the left key of one row would still be down in the row for right.
        fresh_world();
        player()->velocity = vec2_t{row.vx_before, 0.0f};
        // The facing starts at -1, so a row that expects 1 proves that the right key turned the
        // player, and the other rows prove that braking leaves the facing alone.
        player()->player.facing = -1.0f;
        player()->player.hanging = row.hanging ? 1 : 0;
        if (row.hook_loose) {
            loose_hook(3.0f, 10.0f); // flying high up: no pull
        }
        for (i32 button : row.held) {
            hold(button);
        }
        // Calling update_player alone leaves out the move and the collisions, so the speed is the
        // direct result of the rule and can be compared tightly.
        update_player(state, &input, &services);
        EXPECT_FLOAT_EQ(player()->velocity.x, row.vx_after);
        EXPECT_EQ(player()->player.facing, row.facing_after);
        if (row.hanging) {
            // Hanging also switches gravity off: without that the speed here would be -1.4715.
            EXPECT_EQ(player()->velocity.y, 0.0f);
        }
    }
}

TEST_F(PlayerRules, BrakingAppliesInTheAirToo)
{
    place(player(), START_X, 6.0f);
    player()->velocity = vec2_t{-5.0f, 0.0f};
    update_player(state, &input, &services);
    // Braking works toward zero from either side: -5.0 * 0.6 = -3.0, the same factor as on the
    // ground.
    EXPECT_FLOAT_EQ(player()->velocity.x, -3.0f);
}

// --- Gravity and the jump -------------------------------------------------------

TEST_F(PlayerRules, GravityAndJumpPress)
{
    struct row_t {
        const char* name;
        f32 y;
        bool z_held;
        bool z_pressed;
        f32 vy_before;
        f32 vy_after;
        // Also the expected jump_sustain, since a jump plays one sound and sets the sustain to 1.
        i32 jump_sounds;
        // The default lets the rows that do not need the down key leave this last member out.
        bool down_held = false;
    };
    // A jump sets the speed to 10 outright, with no gravity taken off in that step. Light gravity
    // needs z held and a speed that is not negative: 0 still gets it, -1 does not. Gravity comes
    // before the clamps: -19.5 - 1.4715 would be -20.97 and ends at -20, while 45 - 1.4715 ends at
    // 40.
    const row_t rows[] = {
        {"fresh z press on the ground jumps", START_Y, true, true, 0.0f, 10.0f, 1},
        {"down held drops only from a ledge: on the ground it jumps", START_Y, true, true, 0.0f,
         10.0f, 1, true},
        {"z held from before gives no jump", START_Y, true, false, 0.0f, -LIGHT_GRAVITY, 0},
        {"no z on the ground: full gravity", START_Y, false, false, 0.0f, -FULL_GRAVITY, 0},
        {"rising with z held: light gravity", 6.0f, true, false, 5.0f, 5.0f - LIGHT_GRAVITY, 0},
        {"falling with z held: full gravity", 6.0f, true, false, -1.0f, -1.0f - FULL_GRAVITY, 0},
        {"fall speed clamped at -20", 6.0f, false, false, -19.5f, -20.0f, 0},
        {"rise speed clamped at 40", 6.0f, false, false, 45.0f, 40.0f, 0},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.name);
        fresh_world();
        place(player(), START_X, row.y);
        player()->velocity = vec2_t{0.0f, row.vy_before};
        // A press also leaves the key down, so a row with a fresh press needs no hold. A plain
        // hold gives a key that is down without a new press, which must not start a jump.
        if (row.z_pressed) {
            press(BUTTON_Z);
        } else if (row.z_held) {
            hold(BUTTON_Z);
        }
        if (row.down_held) {
            hold(BUTTON_DOWN);
        }
        update_player(state, &input, &services);
        EXPECT_FLOAT_EQ(player()->velocity.y, row.vy_after);
        EXPECT_EQ(sounds_played(&state->sound_jump), row.jump_sounds);
        // The total is checked next to the jump sound's own count, so any other sound played in
        // this update fails the row.
        EXPECT_EQ(recording.sounds_played.size(), (size_t)row.jump_sounds);
        EXPECT_EQ(player()->player.jump_sustain, row.jump_sounds);
    }
}

// Walks right off the end of a platform, then presses z on the k-th airborne step.
TEST_F(PlayerRules, JumpGraceAfterWalkingOffAnEdge)
{
    constexpr i32 PLATFORM_ROW = 10;
    constexpr i32 MAX_WALK_STEPS = 120;
    for (i32 airborne_step = 1; airborne_step <= 6; ++airborne_step) {
        SCOPED_TRACE(airborne_step);
        fresh_world();
        // The platform covers columns 1 to 7 and ends at x = 8. The player is 0.8 wide, so the
        // ground is lost once the middle has passed about 8.4.
        for (i32 column = 1; column <= 7; ++column) {
            set_tile(PLATFORM_ROW, column, 1);
        }
        place(player(), 6.0f, (f32)PLATFORM_ROW + 1.0f);
        hold(BUTTON_RIGHT);
        i32 walked = 0;
        // The step limit ends the loop if the player never leaves the platform; the assertion
        // after it then stops the test instead of letting it go on with a standing player.
        while (is_on_ground(state, player()) && walked < MAX_WALK_STEPS) {
            step();
            ++walked;
        }
        ASSERT_FALSE(is_on_ground(state, player()));
        ASSERT_EQ(recording.sounds_played.size(), 0u);
        // The step that carried the player off the edge does not count as airborne, because the
        // ground was still there when the player was updated. The count therefore starts at 0
        // here, and for the first case step(0) runs nothing.
        step(airborne_step - 1);
        EXPECT_EQ(player()->player.air_steps, airborne_step - 1);
        press(BUTTON_Z);
        step();
        // The step with the press raises air_steps before the jump is decided: a press on the
        // fourth airborne step sees 4 and still jumps, a press on the fifth sees 5 and comes too
        // late.
        bool jumped = airborne_step <= 4;
        EXPECT_EQ(sounds_played(&state->sound_jump), jumped ? 1 : 0);
        if (jumped) {
            EXPECT_NEAR(player()->velocity.y, 10.0f, MOVED_SPEED_TOLERANCE);
            EXPECT_EQ(player()->player.jump_sustain, 1); // z held: the rise is sustained
        } else {
            EXPECT_LT(player()->velocity.y, 0.0f);
        }
    }
}

TEST_F(PlayerRules, SecondPressWithinTheGraceJumpsAgain)
{
    place(player(), START_X, 6.0f); // airborne: air_steps becomes 1, then 2
    press(BUTTON_Z);
    step();
    // Without the release the key would stay down and the second press would not be a new one. The
    // third step has air_steps at 3, inside the limit of 4, and the first jump does not use up the
    // grace.
    release(BUTTON_Z);
    step();
    press(BUTTON_Z);
    step();
    EXPECT_EQ(sounds_played(&state->sound_jump), 2);
}

// The rise after a jump from the ground, with z held on or let go after the jump step.
TEST_F(PlayerRules, SustainHeldAndReleased)
{
    // Letting go of z ends the sustain and brings full gravity in the same step, although the
    // player is still rising: 10 - 1.4715 = 8.5285.
    const f32 released_second_step = 10.0f - FULL_GRAVITY;
    struct row_t {
        const char* name;
        bool keep_z;
        f32 vy[6];     // after each step
        u8 sustain[6]; // after each step
    };
    // Step 1 is the jump from the ground, so step 5 is airborne step 4. There the speed is set to
    // 10 for the last time and the sustain is cleared. In step 6 z is still held on a rising
    // player, so light gravity gives 10 - 0.981 = 9.019.
    const row_t rows[] = {
        {"held: 10 through airborne step 4",
         true,
         {10.0f, 10.0f, 10.0f, 10.0f, 10.0f, 10.0f - LIGHT_GRAVITY},
         {1, 1, 1, 1, 0, 0}},
        {"released at once: 10 for the jump step only",
         false,
         {10.0f, released_second_step, released_second_step - FULL_GRAVITY,
          released_second_step - 2.0f * FULL_GRAVITY, released_second_step - 3.0f * FULL_GRAVITY,
          released_second_step - 4.0f * FULL_GRAVITY},
         {1, 0, 0, 0, 0, 0}},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.name);
        fresh_world();
        press(BUTTON_Z);
        for (i32 i = 0; i < 6; ++i) {
            SCOPED_TRACE(i + 1);
            // The release comes before the second step, so that the jump step itself still sees z
            // down.
            if (i == 1 && !row.keep_z) {
                release(BUTTON_Z);
            }
            step();
            // A whole step recomputes the speed from the distance moved, and the next step starts
            // from that result. The rounding adds up over six steps, hence the wider tolerance.
            EXPECT_NEAR(player()->velocity.y, row.vy[i], 4.0f * MOVED_SPEED_TOLERANCE);
            EXPECT_EQ(player()->player.jump_sustain, row.sustain[i]);
        }
        EXPECT_EQ(sounds_played(&state->sound_jump), 1);
    }
}

TEST_F(PlayerRules, HeldZNeverJumpsTwice)
{
    // The key goes down once and is not released, so landing with z still down must not be taken
    // for a new press. The sound of the first step has to remain the only one.
    press(BUTTON_Z);
    step(180); // up, down and a long time standing, z held throughout
    EXPECT_TRUE(is_on_ground(state, player()));
    EXPECT_EQ(sounds_played(&state->sound_jump), 1);
}

// With its rise blocked the player can stand on the ground with the sustain
// still armed: a held z then sets the upward speed again on every step.
TEST_F(PlayerRules, SustainOnTheGroundUnderACeiling)
{
    set_tile(2, 8, 1);
    // The sustain is armed by hand, without a jump, which is why no jump sound may appear by the
    // end of the test.
    player()->player.jump_sustain = 1;
    hold(BUTTON_Z);
    for (i32 i = 0; i < 3; ++i) {
        // update_player does not move the player. Putting the position and the speed back in every
        // round stands in for a rise that the ceiling stops at once.
        place(player(), START_X, START_Y);
        player()->velocity = vec2_t{0.0f, 0.0f};
        update_player(state, &input, &services);
        EXPECT_EQ(player()->velocity.y, 10.0f);
        EXPECT_EQ(player()->player.jump_sustain, 1);
    }
    // Releasing z clears the sustain even on the ground, and that same update already applies full
    // gravity instead of setting the speed to 10.
    release(BUTTON_Z);
    player()->velocity = vec2_t{0.0f, 0.0f};
    update_player(state, &input, &services);
    EXPECT_EQ(player()->player.jump_sustain, 0);
    EXPECT_FLOAT_EQ(player()->velocity.y, -FULL_GRAVITY);
    EXPECT_EQ(recording.sounds_played.size(), 0u);
}

TEST_F(PlayerRules, CeilingCutsTheRise)
{
    // The player spans x 7.6 to 8.4, so both columns are needed to close the space overhead. The
    // underside of the blocks is at y = 2.
    set_tile(2, 7, 1);
    set_tile(2, 8, 1);
    press(BUTTON_Z);
    for (i32 i = 0; i < 8; ++i) {
        step();
        // position.y is the bottom edge, so adding the height gives the top. It is checked after
        // every step, since a player pushed back one step later would pass a check at the end.
        EXPECT_LE(player()->position.y + player()->size.y, 2.0f);
    }
    EXPECT_EQ(sounds_played(&state->sound_jump), 1);
}

// The z press that starts play from the title screen is still pending at the
// first step: the player, standing 0.01 above the floor, jumps at once.
TEST(PlayerFromTitle, TitleZPressJumpsInTheFirstStep)
{
    // The game starts from zeroed memory here; the first call below brings it to playing without
    // the test setting a mode.
    void* memory = calloc(1, GAME_MEMORY_SIZE);
    ASSERT_NE(memory, nullptr);
    game_state_t* state = static_cast<game_state_t*>(memory);
    platform_api_t services = recording_services();
    recording_reset();
    game_input_t input{};
    input.buttons[BUTTON_Z] = button_state_t{1, 1};

    // Game time is still 0, so no fixed step is due: the mode changes, but the press is not yet
    // used for a jump.
    game_update_and_render(memory, GAME_MEMORY_SIZE, 0.0, &input, &services);
    EXPECT_EQ(state->mode, MODE_PLAYING);
    EXPECT_TRUE(recording.sounds_played.empty());

    // Time has moved on by exactly one step, so one fixed step runs. The key is not pressed again
    // in between, and this step finds the earlier press.
    game_update_and_render(memory, GAME_MEMORY_SIZE, (f64)STEP_SECONDS, &input, &services);
    ASSERT_EQ(recording.sounds_played.size(), 1u);
    EXPECT_EQ(recording.sounds_played[0], &state->sound_jump);
    EXPECT_EQ(state->entities[0].player.jump_sustain, 1);
    // The generated level has a block at row 2 above the start: the rise is
    // cut to two fifths of the step's travel.
    EXPECT_GT(state->entities[0].velocity.y, 0.0f);
    EXPECT_LE(state->entities[0].position.y + 0.9f, 2.0f);
    free(memory);
}

// --- The hook ---------------------------------------------------------------------

TEST_F(PlayerRules, ThrowAims)
{
    // The player's velocity after its own update: (5 * 0.6, -1.4715) on or
    // off the ground; the hook takes a tenth of it.
    const f32 tenth_vx = 0.3f;
    const f32 tenth_vy = -FULL_GRAVITY / 10.0f;
    struct row_t {
        const char* name;
        bool up;
        bool down;
        bool on_ground;
        f32 facing;
        vec2_t hook_velocity;
    };
    // The facing sets the sign of the horizontal throw speed, and the player's tenth is added
    // afterwards without regard to it. Facing left with up held gives -3 + 0.3 = -2.7 across and
    // 20 - 0.147 = 19.853 up.
    const row_t rows[] = {
        {"up, facing right", true, false, true, 1.0f, {3.0f + tenth_vx, 20.0f + tenth_vy}},
        {"up, facing left", true, false, false, -1.0f, {-3.0f + tenth_vx, 20.0f + tenth_vy}},
        {"up wins over down", true, true, true, 1.0f, {3.0f + tenth_vx, 20.0f + tenth_vy}},
        {"down on the ground drops it", false, true, true, 1.0f, {tenth_vx, tenth_vy}},
        {"down in the air throws down",
         false,
         true,
         false,
         -1.0f,
         {-10.0f + tenth_vx, -15.0f + tenth_vy}},
        {"forward on the ground", false, false, true, 1.0f, {10.0f + tenth_vx, 15.0f + tenth_vy}},
        {"forward in the air, facing left",
         false,
         false,
         false,
         -1.0f,
         {-10.0f + tenth_vx, 15.0f + tenth_vy}},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.name);
        fresh_world();
        place(player(), START_X, row.on_ground ? START_Y : 6.0f);
        player()->velocity = vec2_t{5.0f, 0.0f};
        player()->player.facing = row.facing;
        // The player has just been moved by place, so the hook must be brought along before its
        // starting position is noted.
        carry_hook(state);
        vec2_t hook_start = hook()->position;
        if (row.up) {
            hold(BUTTON_UP);
        }
        if (row.down) {
            hold(BUTTON_DOWN);
        }
        press(BUTTON_X);
        update_player(state, &input, &services);
        EXPECT_EQ(hook()->hook.held, 0);
        EXPECT_FLOAT_EQ(hook()->velocity.x, row.hook_velocity.x);
        EXPECT_FLOAT_EQ(hook()->velocity.y, row.hook_velocity.y);
        // A throw changes the hook's velocity and its held flag but not its position. The first
        // movement belongs to a later pass of the step.
        EXPECT_EQ(hook()->position.x, hook_start.x);
        EXPECT_EQ(hook()->position.y, hook_start.y);
    }
}

TEST_F(PlayerRules, ThrownHookFliesFromThePlayersCentre)
{
    step(); // carry_hook centres the hook on the standing player
    press(BUTTON_X);
    step();
    EXPECT_EQ(hook()->hook.held, 0);
    EXPECT_GT(hook()->position.x, player()->position.x);
    // 0.25 is the height at which the held hook is carried: (0.9 - 0.4) / 2 centres its 0.4 box in
    // the player's 0.9. Being above it shows that the hook has risen relative to the player.
    EXPECT_GT(hook()->position.y, player()->position.y + 0.25f);
    // x stays down after the press, so these steps also check that a held x neither pulls toward a
    // flying hook nor picks it up.
    step(10);
    EXPECT_EQ(hook()->hook.held, 0); // it flies on, nothing brings it back
}

// Which of pick-up, pull and reel a step applies to a loose hook. The player
// stands on the floor at (8, 1); the hook lies beside it (overlapping), lies
// on a block at (11, 5), or hangs in the air at (5, 5).
TEST_F(PlayerRules, PickUpPullAndReel)
{
    enum place_t { OVERLAPPING, RESTING_FAR, FLYING_FAR };
    struct row_t {
        const char* name;
        bool s_held;
        bool x_held;
        bool x_pressed;
        bool down_held;
        place_t where;
        bool picked_up;
        vec2_t player_dv; // on top of the player's own update
        vec2_t hook_dv;
    };
    // Pulls and reels add a speed of 2 along the line between player and hook. From (8, 1) to (11,
    // 5) the offset is (3, 4) with length 5, so the pull is 2 * (0.6, 0.8) = (1.2, 1.6), and the
    // reel is its negative on the hook. Overlapping at the same height gives (2, 0). With s and x
    // both held the pull wins over the reel.
    const row_t rows[] = {
        {"s held, overlapping: pick up without x",
         true,
         false,
         false,
         false,
         OVERLAPPING,
         true,
         {0, 0},
         {0, 0}},
        {"x pressed with down, overlapping: pick up",
         false,
         true,
         true,
         true,
         OVERLAPPING,
         true,
         {0, 0},
         {0, 0}},
        {"x pressed without down, overlapping: pull",
         false,
         true,
         true,
         false,
         OVERLAPPING,
         false,
         {2.0f, 0},
         {0, 0}},
        {"x held from before with down, overlapping: pull, no pick-up",
         false,
         true,
         false,
         true,
         OVERLAPPING,
         false,
         {2.0f, 0},
         {0, 0}},
        {"x pressed with down, far: pull",
         false,
         true,
         true,
         true,
         RESTING_FAR,
         false,
         {1.2f, 1.6f},
         {0, 0}},
        {"x held, hook resting: pull",
         false,
         true,
         false,
         false,
         RESTING_FAR,
         false,
         {1.2f, 1.6f},
         {0, 0}},
        {"x held, hook flying: no pull",
         false,
         true,
         false,
         false,
         FLYING_FAR,
         false,
         {0, 0},
         {0, 0}},
        {"s and x held, far: pull, no reel",
         true,
         true,
         false,
         false,
         RESTING_FAR,
         false,
         {1.2f, 1.6f},
         {0, 0}},
        {"s held, hook flying: reel",
         true,
         false,
         false,
         false,
         FLYING_FAR,
         false,
         {0, 0},
         {1.2f, -1.6f}},
        {"s held, hook resting: reel",
         true,
         false,
         false,
         false,
         RESTING_FAR,
         false,
         {0, 0},
         {-1.2f, -1.6f}},
        {"nothing held: nothing", false, false, false, false, RESTING_FAR, false, {0, 0}, {0, 0}},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.name);
        fresh_world();
        // The top of this block is at y = 5, so a hook placed at (11, 5) rests on it. The one at
        // (5, 5) has nothing underneath and counts as flying.
        set_tile(4, 11, 1);
        // A y of exactly 1 rather than START_Y keeps the offset to the hook at a clean 3-4-5
        // triangle.
        place(player(), START_X, 1.0f);
        switch (row.where) {
        case OVERLAPPING:
            loose_hook(8.2f, 1.0f);
            break;
        case RESTING_FAR:
            loose_hook(11.0f, 5.0f);
            break;
        case FLYING_FAR:
            loose_hook(5.0f, 5.0f);
            break;
        }
        if (row.s_held) {
            hold(BUTTON_S);
        }
        if (row.x_pressed) {
            press(BUTTON_X);
        } else if (row.x_held) {
            hold(BUTTON_X);
        }
        if (row.down_held) {
            hold(BUTTON_DOWN);
        }
        update_player(state, &input, &services);
        // In the row with x and down pressed, the same press must not throw the hook again after
        // picking it up, or held would be 0.
        EXPECT_EQ(hook()->hook.held, row.picked_up ? 1 : 0);
        EXPECT_FLOAT_EQ(player()->velocity.x, row.player_dv.x);
        EXPECT_FLOAT_EQ(player()->velocity.y, -FULL_GRAVITY + row.player_dv.y);
        EXPECT_FLOAT_EQ(hook()->velocity.x, row.hook_dv.x);
        // update_hook is not called, so the hook gets no gravity or braking of its own and its
        // speed is the reel alone.
        EXPECT_FLOAT_EQ(hook()->velocity.y, row.hook_dv.y);
    }
}

TEST_F(PlayerRules, PullMayExceedTheClampForOneStep)
{
    place(player(), START_X, 1.0f);
    player()->velocity = vec2_t{-9.9f, 0.0f};
    loose_hook(3.0f, 1.0f); // resting on the floor, straight to the left
    hold(BUTTON_LEFT);      // -9.9 - 1.5, clamped to -10, then the pull
    hold(BUTTON_X);
    update_player(state, &input, &services);
    // The pull is added after the clamp, so -9.9 - 1.5 is first cut to -10 and the result is -12.
    // Pulling before the clamp would give -10. Both stand at y = 1, so the full 2 goes into x.
    EXPECT_FLOAT_EQ(player()->velocity.x, -10.0f - 2.0f);
}

TEST_F(PlayerRules, PickedUpHookIsBackInHandInTheSameStep)
{
    // The hook starts with a speed of 1, so the zero velocity expected below shows that being
    // carried clears it.
    loose_hook(8.2f, 1.0f, 1.0f, 0.0f);
    hold(BUTTON_S);
    step();
    EXPECT_EQ(hook()->hook.held, 1);
    EXPECT_EQ(hook()->position.x, player()->position.x);
    EXPECT_EQ(hook()->position.y, player()->position.y + (0.9f - 0.4f) * 0.5f);
    EXPECT_EQ(hook()->velocity.x, 0.0f);
    EXPECT_EQ(hook()->velocity.y, 0.0f);
}

TEST_F(PlayerRules, ReelDragsTheHookHome)
{
    loose_hook(3.0f, 1.0f); // on the floor, five tiles to the left
    hold(BUTTON_S);
    i32 steps = 0;
    // The hook is picked up once it touches the player with s still held. The limit of 600 steps
    // turns a hook that gets stuck into a failed check instead of an endless loop.
    while (!hook()->hook.held && steps < 600) {
        step();
        ++steps;
    }
    EXPECT_EQ(hook()->hook.held, 1);
}

TEST_F(PlayerRules, UpdateHook)
{
    struct row_t {
        const char* name;
        bool held;
        bool resting;
        bool s_held;
        vec2_t before;
        vec2_t after;
    };
    // Light gravity acts on a loose hook even while it rests. Resting also brakes it to 0.3 of its
    // speed, 4 to 1.2, unless s is held: braking would work against the reel.
    const row_t rows[] = {
        {"held: untouched", true, false, false, {1.0f, 1.0f}, {1.0f, 1.0f}},
        {"flying: gravity only", false, false, false, {4.0f, 2.0f}, {4.0f, 2.0f - LIGHT_GRAVITY}},
        {"resting: braked", false, true, false, {4.0f, 0.0f}, {4.0f * 0.3f, -LIGHT_GRAVITY}},
        {"resting with s held: slides", false, true, true, {4.0f, 0.0f}, {4.0f, -LIGHT_GRAVITY}},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.name);
        fresh_world();
        loose_hook(4.0f, row.resting ? 1.0f : 5.0f, row.before.x, row.before.y);
        // Set after loose_hook, so the held row keeps a loose hook's place and speed. Any gravity
        // or braking applied to a held hook would then show.
        hook()->hook.held = row.held ? 1 : 0;
        if (row.s_held) {
            hold(BUTTON_S);
        }
        update_hook(state, &input);
        EXPECT_FLOAT_EQ(hook()->velocity.x, row.after.x);
        EXPECT_FLOAT_EQ(hook()->velocity.y, row.after.y);
    }
}

TEST_F(PlayerRules, GroundProbeReachesFourHundredthsDown)
{
    struct row_t {
        f32 y;
        bool on_ground;
    };
    // The floor's top is at y = 1. Gaps of 0.039 and 0.041 bracket the reach of 0.04.
    const row_t rows[] = {
        {1.0f, true}, {1.01f, true}, {1.039f, true}, {1.041f, false}, {1.5f, false}};
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.y);
        place(player(), START_X, row.y);
        EXPECT_EQ(is_on_ground(state, player()), row.on_ground);
    }
}

// --- Ledges -----------------------------------------------------------------------

// A ledge block at row 10, column 10 (its left side at x = 10) and one at row
// 10, column 5 (its right side at x = 6); one more at the top row of the world.
TEST_F(PlayerRules, GrabLedgeThresholds)
{
    enum side_t { RIGHT_EDGE, LEFT_EDGE };
    struct row_t {
        const char* name;
        side_t side;
        f32 edge;     // the player's right or left edge
        // A grab needs the top edge to pass from one tile row down into the next in this step.
        // From 11.05 to 10.9 it crosses the ledge's top at 11; from 10.95 to 10.9 it stays in row
        // 10 and nothing is grabbed.
        f32 prev_top; // top edge at the start of the step
        f32 top;      // top edge now
        vec2_t velocity;
        bool x_held;
        bool solid_above;
        bool hangs;
    };
    // The rows bracket two limits. Sideways, a gap of 0.015 to the wall hangs and 0.025 does not.
    // Downwards, a top 0.25 below the ledge hangs and 0.35 does not. A side is skipped when the
    // player moves away from it, while a horizontal speed of 0 allows both.
    const row_t rows[] = {
        {"right side", RIGHT_EDGE, 9.99f, 11.05f, 10.9f, {0.0f, -5.0f}, false, false, true},
        {"right side, just inside both",
         RIGHT_EDGE,
         9.985f,
         11.05f,
         10.75f,
         {0.0f, -5.0f},
         false,
         false,
         true},
        {"right side, 0.025 from the wall",
         RIGHT_EDGE,
         9.975f,
         11.05f,
         10.9f,
         {0.0f, -5.0f},
         false,
         false,
         false},
        {"right side, top 0.35 below the ledge",
         RIGHT_EDGE,
         9.99f,
         11.05f,
         10.65f,
         {0.0f, -5.0f},
         false,
         false,
         false},
        {"right side not tried moving left",
         RIGHT_EDGE,
         9.99f,
         11.05f,
         10.9f,
         {-1.0f, -5.0f},
         false,
         false,
         false},
        {"right side moving right",
         RIGHT_EDGE,
         9.99f,
         11.05f,
         10.9f,
         {1.0f, -5.0f},
         false,
         false,
         true},
        {"left side", LEFT_EDGE, 6.01f, 11.05f, 10.9f, {0.0f, -5.0f}, false, false, true},
        {"left side moving left",
         LEFT_EDGE,
         6.01f,
         11.05f,
         10.9f,
         {-2.0f, -5.0f},
         false,
         false,
         true},
        {"left side not tried moving right",
         LEFT_EDGE,
         6.01f,
         11.05f,
         10.9f,
         {2.0f, -5.0f},
         false,
         false,
         false},
        {"left side, 0.025 from the wall",
         LEFT_EDGE,
         6.025f,
         11.05f,
         10.9f,
         {0.0f, -5.0f},
         false,
         false,
         false},
        {"rising", RIGHT_EDGE, 9.99f, 10.9f, 11.05f, {0.0f, 5.0f}, false, false, false},
        {"falling within one row",
         RIGHT_EDGE,
         9.99f,
         10.95f,
         10.9f,
         {0.0f, -5.0f},
         false,
         false,
         false},
        {"a block above the ledge",
         RIGHT_EDGE,
         9.99f,
         11.05f,
         10.9f,
         {0.0f, -5.0f},
         false,
         true,
         false},
        {"x held lets go", RIGHT_EDGE, 9.99f, 11.05f, 10.9f, {0.0f, -5.0f}, true, false, false},
    };
    const f32 width = 0.8f;
    const f32 height = 0.9f;
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.name);
        fresh_world();
        set_tile(10, 10, 1);
        set_tile(10, 5, 1);
        if (row.solid_above) {
            set_tile(11, 10, 1);
        }
        // position.x is the middle of the box and position.y its bottom, so the edges in the table
        // are converted: a right edge at 9.99 gives x = 9.59, a left edge at 6.01 gives x = 6.41.
        f32 x = row.side == RIGHT_EDGE ? row.edge - width / 2.0f : row.edge + width / 2.0f;
        player()->prev_position = vec2_t{x, row.prev_top - height};
        player()->position = vec2_t{x, row.top - height};
        player()->velocity = row.velocity;
        player()->player.hanging = row.x_held ? 1 : 0; // x held must also clear a hang
        if (row.x_held) {
            hold(BUTTON_X);
        }
        f32 y_before = player()->position.y;
        grab_ledge(state, &input);
        EXPECT_EQ(player()->player.hanging, row.hangs ? 1 : 0);
        // A hang snaps the player to y = 11 - 0.9009 = 10.0991. The top edge is then 10.9991, just
        // under the ledge's top and so inside the ledge's own row.
        EXPECT_EQ(player()->position.y, row.hangs ? 11.0f - 1.001f * height : y_before);
        // The grab itself keeps the falling speed. It is the next update_player that sets the
        // velocity to zero while hanging is set.
        EXPECT_EQ(player()->velocity.x, row.velocity.x);
        EXPECT_EQ(player()->velocity.y, row.velocity.y);
    }
}

TEST_F(PlayerRules, GrabLedgeAtTheTopOfTheWorld)
{
    // The cell above this ledge would be row 256, outside the world. world_tile reports 0 there,
    // so it counts as free and the hang is allowed.
    set_tile(WORLD_ROWS - 1, 12, 1);
    player()->prev_position = vec2_t{11.59f, 256.05f - 0.9f};
    player()->position = vec2_t{11.59f, 255.9f - 0.9f};
    player()->velocity = vec2_t{0.0f, -5.0f};
    grab_ledge(state, &input);
    EXPECT_EQ(player()->player.hanging, 1);
    EXPECT_EQ(player()->position.y, 256.0f - 1.001f * 0.9f);
}

// The player falls past a ledge at row 10, column 10 (hang_from_ledge), and
// the step's input decides what happens next.
using LedgeScenario = RulesFixture;

TEST_F(LedgeScenario, FallingPastALedgeGrabsUnlessXIsHeld)
{
    hang_from_ledge();
    EXPECT_EQ(player()->player.hanging, 1);
    EXPECT_EQ(player()->position.y, 11.0f - 1.001f * 0.9f);

    fresh_world();
    // x must go down after fresh_world, which resets the keys, and before the fall, because the
    // steps inside hang_from_ledge read it.
    hold(BUTTON_X);
    hang_from_ledge();
    EXPECT_EQ(player()->player.hanging, 0);
}

TEST_F(LedgeScenario, FromTheHang)
{
    struct row_t {
        const char* name;
        std::vector<i32> pressed;
        std::vector<i32> held;
        bool still_hanging;
        i32 jump_sounds;
        bool hook_thrown;
        i32 y_direction; // of the player's move over the next steps
    };
    // Holding down turns the z press into a drop, while on the ground the same keys jump. The x
    // press does two things: the player's update throws the hook and the later ledge check clears
    // the hang.
    const row_t rows[] = {
        {"nothing: stays", {}, {}, true, 0, false, 0},
        {"left and right: stays", {}, {BUTTON_LEFT, BUTTON_RIGHT}, true, 0, false, 0},
        {"z jumps", {BUTTON_Z}, {}, false, 1, false, 1},
        {"z with down drops", {BUTTON_Z}, {BUTTON_DOWN}, false, 0, false, -1},
        {"x throws and lets go", {BUTTON_X}, {}, false, 0, true, -1},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.name);
        fresh_world();
        hang_from_ledge();
        // A failed grab would make the rest of the row meaningless, so the test stops here.
        ASSERT_EQ(player()->player.hanging, 1);
        vec2_t hang = player()->position;
        for (i32 button : row.held) {
            hold(button);
        }
        for (i32 button : row.pressed) {
            press(button);
        }
        step();
        EXPECT_EQ(player()->player.hanging, row.still_hanging ? 1 : 0);
        EXPECT_EQ(sounds_played(&state->sound_jump), row.jump_sounds);
        EXPECT_EQ(hook()->hook.held, row.hook_thrown ? 0 : 1);
        if (row.hook_thrown) {
            // Still hanging during the throw: the player stood still in that step.
            EXPECT_EQ(player()->position.x, hang.x);
            EXPECT_EQ(player()->position.y, hang.y);
            EXPECT_NEAR(hook()->velocity.x, 10.0f, MOVED_SPEED_TOLERANCE);
            // A hanging player has no velocity, so nothing is added to the plain forward throw of
            // (10, 15). The hook's own update has already taken light gravity off in the same
            // step.
            EXPECT_NEAR(hook()->velocity.y, 15.0f - LIGHT_GRAVITY, MOVED_SPEED_TOLERANCE);
        }
        for (i32 button : row.pressed) {
            release(button);
        }
        // The pressed keys are up by now but the held ones stay down. A dropping player does not
        // catch the ledge again, because the hang left the top edge at 10.9991, below the border
        // at 11 that a grab has to cross.
        step(10);
        EXPECT_EQ(player()->player.hanging, row.still_hanging ? 1 : 0);
        f32 moved = player()->position.y - hang.y;
        if (row.y_direction == 0) {
            // Compared exactly: a hang that let even a little gravity through would drift over
            // these steps.
            EXPECT_EQ(moved, 0.0f);
            EXPECT_EQ(player()->position.x, hang.x);
        } else {
            // Multiplying by the direction lets one check serve both ways: a fall of 0.5 with -1
            // gives 0.5. The margin of 0.1 keeps a tiny shift from passing as a jump or a drop.
            EXPECT_GT(moved * (f32)row.y_direction, 0.1f);
        }
    }
}

} // namespace
