// Walkers, hearts and damage: heart pickups, walker contacts with their
// knockback and invulnerability, hard landings, the hook's hits on walkers
// with their printed line, and the switch to the dead mode. Whole fixed steps
// where the order of the passes matters, single operations where a rule is
// exact.
#include "tests/game/rules_fixture.h"

#include <cstdio>
#include <vector>

namespace
{

constexpr f32 START_X = 8.0f;  // world units
constexpr f32 START_Y = 1.01f; // world units
constexpr i32 HURT_STEPS = 60;
constexpr f32 FULL_GRAVITY = 1.4715002f; // tiles/s per step, falling

using DamageRules = RulesFixture;

// The line a hook hit prints for the direction (x, y).
std::string hit_line(f32 x, f32 y)
{
    char line[64];
    snprintf(line, sizeof(line), "%.2f, %.2f\n", (double)x, (double)y);
    return line;
}

vec2_t unit(vec2_t from, vec2_t to)
{
    f32 dx = to.x - from.x;
    f32 dy = to.y - from.y;
    f32 length = std::sqrt(dx * dx + dy * dy);
    return vec2_t{dx / length, dy / length};
}

i32 count_lines(const std::string& text)
{
    i32 lines = 0;
    for (char c : text) {
        lines += c == '\n' ? 1 : 0;
    }
    return lines;
}

// --- Boxes and hearts ---------------------------------------------------------------

TEST_F(DamageRules, BoxesOverlapOnlyStrictly)
{
    struct row_t {
        const char* name;
        vec2_t b_position;
        bool overlap;
    };
    // Box a: 1 by 1 standing at (0, 0), so x from -0.5 to 0.5, y from 0 to 1.
    const row_t rows[] = {
        {"same place", {0.0f, 0.0f}, true},
        {"right edges touching", {1.0f, 0.0f}, false},
        {"a hair inside on the right", {0.99f, 0.0f}, true},
        {"left edges touching", {-1.0f, 0.0f}, false},
        {"stacked on top", {0.0f, 1.0f}, false},
        {"a hair inside above", {0.0f, 0.99f}, true},
        {"standing below", {0.0f, -1.0f}, false},
        {"diagonal corner", {1.0f, 1.0f}, false},
    };
    entity_t a{};
    a.size = vec2_t{1.0f, 1.0f};
    entity_t b{};
    b.size = vec2_t{1.0f, 1.0f};
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.name);
        b.position = row.b_position;
        EXPECT_EQ(boxes_overlap(&a, &b), row.overlap);
        EXPECT_EQ(boxes_overlap(&b, &a), row.overlap);
    }
}

TEST_F(DamageRules, HeartPickups)
{
    struct row_t {
        const char* name;
        u16 health;
        i32 hearts;
        i32 taken; // in scan order: the higher pool index first
        u16 health_after;
    };
    const row_t rows[] = {
        {"full health leaves the heart", 10, 1, 0, 10},
        {"one heart taken", 9, 1, 1, 10},
        {"two hearts at 9: the first in scan order only", 9, 2, 1, 10},
        {"two hearts at 8: both", 8, 2, 2, 10},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.name);
        fresh_world();
        player()->player.health = row.health;
        std::vector<entity_t*> hearts;
        for (i32 i = 0; i < row.hearts; ++i) {
            hearts.push_back(spawn_heart(7.9f + 0.2f * (f32)i, 1.0f));
        }
        if (hearts.size() == 2 && hearts[0] < hearts[1]) {
            std::swap(hearts[0], hearts[1]); // scan order
        }
        step();
        EXPECT_EQ(player()->player.health, row.health_after);
        EXPECT_EQ(sounds_played(&state->sound_pickup_heart), row.taken);
        EXPECT_EQ(recording.sounds_played.size(), (size_t)row.taken);
        for (i32 i = 0; i < row.hearts; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(hearts[i]->type, i < row.taken ? (u32)ENTITY_NONE : (u32)ENTITY_HEART);
        }
        if (row.taken > 0) {
            EXPECT_EQ(state->entity_lists[ENTITY_NONE], hearts[row.taken - 1]);
        }
    }
}

TEST_F(DamageRules, HookCollectsNoHearts)
{
    place(player(), 3.0f, START_Y);
    player()->player.health = 5;
    entity_t* heart = spawn_heart(8.0f, 1.0f);
    loose_hook(8.0f, 1.0f);
    step(3);
    EXPECT_EQ(heart->type, (u32)ENTITY_HEART);
    EXPECT_EQ(player()->player.health, 5);
    EXPECT_TRUE(recording.sounds_played.empty());
}

// --- Losing hearts ------------------------------------------------------------------

TEST_F(DamageRules, LoseHeart)
{
    struct row_t {
        u16 health;
        u16 health_after;
        bool dies;
    };
    const row_t rows[] = {{3, 2, false}, {1, 0, true}, {0, 0, false}};
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.health);
        fresh_world();
        player()->player.health = row.health;
        lose_heart(state);
        EXPECT_EQ(player()->player.health, row.health_after);
        EXPECT_EQ(state->mode, row.dies ? MODE_DEAD : MODE_PLAYING);
        EXPECT_EQ(state->death_countdown, row.dies ? 3.0f : 0.0f);
    }
}

// Contacts on a prepared state: the player standing at (8, 1.01) moving at
// (1.5, -2), walkers placed around it.
TEST_F(DamageRules, WalkerContacts)
{
    struct row_t {
        const char* name;
        std::vector<vec2_t> walkers;
        i32 hurt_timer;
        u16 health;
        bool hit;
        u16 health_after;
        bool knocked_back; // else the velocity stays (1.5, -2), or (0, 0) for a zero distance
    };
    const row_t rows[] = {
        {"contact costs a heart and throws back", {{8.9f, 1.0f}}, 0, 3, true, 2, true},
        {"invulnerable: nothing at all", {{8.9f, 1.0f}}, 30, 3, false, 3, false},
        {"two walkers cost one heart", {{8.9f, 1.0f}, {7.1f, 1.0f}}, 0, 3, true, 2, true},
        {"no heart left: timer and knockback still", {{7.2f, 0.5f}}, 0, 0, true, 0, true},
        {"touching edges is no contact", {{9.0f, 1.0f}}, 0, 3, false, 3, false},
        {"zero distance leaves the player at rest", {{START_X, START_Y}}, 0, 3, true, 2, false},
    };
    const vec2_t moving = {1.5f, -2.0f};
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.name);
        fresh_world();
        player()->velocity = moving;
        player()->player.hurt_timer = row.hurt_timer;
        player()->player.health = row.health;
        entity_t* first_in_scan = nullptr;
        for (vec2_t at : row.walkers) {
            entity_t* walker = spawn_walker(at.x, at.y);
            if (!first_in_scan || walker > first_in_scan) {
                first_in_scan = walker;
            }
        }
        row_buckets_t buckets;
        build_row_buckets(state, &buckets);
        player_contacts(state, &services, &buckets);
        bool hit = row.hit;
        EXPECT_EQ(player()->player.health, row.health_after);
        EXPECT_EQ(player()->player.hurt_timer, hit ? HURT_STEPS : row.hurt_timer);
        EXPECT_EQ(state->mode, MODE_PLAYING);
        if (row.knocked_back) {
            vec2_t u = unit(first_in_scan->position, player()->position);
            EXPECT_FLOAT_EQ(player()->velocity.x, 20.0f * u.x);
            EXPECT_FLOAT_EQ(player()->velocity.y, 20.0f * u.y);
        } else if (hit) {
            EXPECT_EQ(player()->velocity.x, 0.0f);
            EXPECT_EQ(player()->velocity.y, 0.0f);
        } else {
            EXPECT_EQ(player()->velocity.x, moving.x);
            EXPECT_EQ(player()->velocity.y, moving.y);
        }
        EXPECT_TRUE(recording.sounds_played.empty());
    }
}

TEST_F(DamageRules, WalkerContactRepeatsAfterSixtySteps)
{
    entity_t* walker = spawn_walker(8.9f, 1.0f);
    i32 hits_at[2] = {0, 0};
    i32 hits = 0;
    for (i32 i = 1; i <= 150 && hits < 2; ++i) {
        place(player(), START_X, START_Y); // walk back into it every step
        player()->velocity = vec2_t{0.0f, 0.0f};
        u16 before = player()->player.health;
        step();
        if (player()->player.health != before) {
            hits_at[hits++] = i;
        }
    }
    EXPECT_EQ(hits_at[0], 1);
    EXPECT_EQ(hits_at[1], 1 + HURT_STEPS);
    EXPECT_EQ(player()->player.health, 1);
    EXPECT_EQ(walker->position.x, 8.9f); // walkers never move
    EXPECT_EQ(walker->position.y, 1.0f);
}

// A player dropped onto the floor from 1.22 in one step, with `fall_steps`
// airborne steps behind it and the given speed at the start of the step. From
// that height the last free fifth of the move ends within the ground probe.
TEST_F(DamageRules, FallDamage)
{
    struct row_t {
        const char* name;
        f32 y;
        i32 fall_steps; // before the step; the step adds one
        f32 vy;         // before the step's gravity of 1.4715
        i32 hurt_timer;
        bool hurts;
    };
    const row_t rows[] = {
        {"long fast fall hurts", 1.22f, 25, -20.0f, 0, true},
        {"20 falling steps never hurt", 1.22f, 19, -20.0f, 0, false},
        {"21 falling steps hurt", 1.22f, 20, -20.0f, 0, true},
        {"landing at -19.07 hurts", 1.22f, 25, -17.6f, 0, true},
        {"landing at -18.87 does not", 1.22f, 25, -17.4f, 0, false},
        // vy after the step's gravity: exactly -19 does not hurt, one float below does.
        {"landing at exactly -19 does not", 1.22f, 25, -19.0f + FULL_GRAVITY, 0, false},
        {"landing a hair below -19 hurts", 1.22f, 25, std::nextafter(-19.0f + FULL_GRAVITY, -20.0f),
         0, true},
        {"invulnerable", 1.22f, 25, -20.0f, 5, false},
        {"still in the air", 6.0f, 25, -20.0f, 0, false},
    };
    ASSERT_EQ(-19.0f + FULL_GRAVITY - FULL_GRAVITY, -19.0f)
        << "the boundary row lands on -19 exactly";
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.name);
        fresh_world();
        place(player(), START_X, row.y);
        player()->velocity = vec2_t{0.0f, row.vy};
        player()->player.fall_steps = row.fall_steps;
        player()->player.hurt_timer = row.hurt_timer;
        step();
        EXPECT_EQ(player()->player.health, row.hurts ? 2 : 3);
        if (row.hurts) {
            EXPECT_EQ(player()->player.hurt_timer, HURT_STEPS);
            EXPECT_EQ(player()->velocity.x, 0.0f); // no knockback from a fall
        }
    }
}

TEST_F(DamageRules, FallsFromHeight)
{
    struct row_t {
        f32 y;
        u16 health_after;
    };
    const row_t rows[] = {{3.0f, 3}, {60.0f, 2}, {250.0f, 2}};
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.y);
        fresh_world();
        place(player(), START_X, row.y);
        step(900);
        EXPECT_TRUE(is_on_ground(state, player()));
        EXPECT_EQ(player()->player.health, row.health_after);
    }
}

TEST_F(DamageRules, LandingAndWalkerContactInOneStep)
{
    place(player(), START_X, 1.22f);
    player()->velocity = vec2_t{0.0f, -20.0f};
    player()->player.fall_steps = 25;
    spawn_walker(8.9f, 1.0f);
    step();
    EXPECT_EQ(player()->player.health, 2);
    EXPECT_EQ(player()->player.hurt_timer, HURT_STEPS);
    EXPECT_EQ(player()->velocity.x, 0.0f); // the contact did nothing: no knockback
}

// The last heart goes in the first step of a two-step frame; the second step
// still runs, and the knockback carries the player onto a heart.
TEST_F(DamageRules, LastHeartThenAHeartInTheSameFrame)
{
    player()->player.health = 1;
    spawn_walker(8.9f, 1.0f);
    entity_t* heart = spawn_heart(7.3f, 1.0f);
    const f64 two_steps = 2.0 * (f64)STEP_SECONDS;
    ASSERT_EQ(steps_in_frame(state->step_accumulator, two_steps), 2u);

    game_update_and_render(memory, GAME_MEMORY_SIZE, two_steps, &input, &services);
    EXPECT_EQ(state->mode, MODE_DEAD);
    EXPECT_EQ(state->death_countdown, 3.0f);
    EXPECT_EQ(heart->type, (u32)ENTITY_NONE);
    EXPECT_EQ(player()->player.health, 1);
    EXPECT_EQ(sounds_played(&state->sound_pickup_heart), 1);

    vec2_t at = player()->position;
    game_update_and_render(memory, GAME_MEMORY_SIZE, (f64)STEP_SECONDS, &input, &services);
    EXPECT_EQ(state->mode, MODE_DEAD);
    EXPECT_EQ(player()->position.x, at.x); // no steps while dead
    EXPECT_EQ(player()->position.y, at.y);
}

// --- The hook against walkers -------------------------------------------------------

TEST_F(DamageRules, HookHits)
{
    struct row_t {
        const char* name;
        vec2_t offset; // hook position minus walker position
        i32 walker_hurt_timer;
        const char* line;
        vec2_t velocity_after;
    };
    const row_t rows[] = {
        {"straight above", {0.0f, 0.5f}, 0, "0.00, 1.00\n", {0.0f, 10.0f}},
        {"up and right", {0.3f, 0.4f}, 0, "0.60, 0.80\n", {6.0f, 8.0f}},
        {"up and left", {-0.6f, 0.8f}, 0, "-0.60, 0.80\n", {-6.0f, 8.0f}},
        {"same position", {0.0f, 0.0f}, 0, "0.00, 0.00\n", {0.0f, 0.0f}},
        {"touching edges", {0.8f, 0.0f}, 0, "", {3.0f, -4.0f}},
        {"walker recovering", {0.0f, 0.5f}, 1, "", {3.0f, -4.0f}},
    };
    const vec2_t walker_at = {5.0f, 1.0f};
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.name);
        fresh_world();
        entity_t* walker = spawn_walker(walker_at.x, walker_at.y);
        walker->walker.hurt_timer = row.walker_hurt_timer;
        loose_hook(walker_at.x + row.offset.x, walker_at.y + row.offset.y, 3.0f, -4.0f);
        row_buckets_t buckets;
        build_row_buckets(state, &buckets);
        testing::internal::CaptureStdout();
        hook_hits_walkers(state, &buckets);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), row.line);
        bool hit = row.line[0] != '\0';
        EXPECT_NEAR(hook()->velocity.x, row.velocity_after.x, 1e-5f);
        EXPECT_NEAR(hook()->velocity.y, row.velocity_after.y, 1e-5f);
        EXPECT_EQ(walker->walker.hurt_timer, hit ? HURT_STEPS : row.walker_hurt_timer);
        EXPECT_EQ(walker->walker.health, hit ? 2 : 3);
        EXPECT_EQ(walker->position.x, walker_at.x);
        EXPECT_EQ(walker->position.y, walker_at.y);
    }
}

// A loose hook laid on a walker before every step: it hits at steps 1, 61
// and 121, and the third hit removes the walker.
TEST_F(DamageRules, ThreeHookHitsRemoveAWalker)
{
    entity_t* walker = spawn_walker(3.0f, 1.0f);
    std::vector<i32> hit_steps;
    std::string printed;
    for (i32 i = 1; i <= 200; ++i) {
        loose_hook(3.0f, 1.5f);
        testing::internal::CaptureStdout();
        step();
        std::string out = testing::internal::GetCapturedStdout();
        if (!out.empty()) {
            hit_steps.push_back(i);
            printed += out;
        }
        if (i == 120) {
            EXPECT_EQ(walker->type, (u32)ENTITY_WALKER);
            EXPECT_EQ(walker->walker.health, 1);
        }
    }
    EXPECT_EQ(hit_steps, (std::vector<i32>{1, 1 + HURT_STEPS, 1 + 2 * HURT_STEPS}));
    EXPECT_EQ(printed, "0.00, 1.00\n0.00, 1.00\n0.00, 1.00\n");
    EXPECT_EQ(walker->type, (u32)ENTITY_NONE);
    EXPECT_EQ(state->entity_lists[ENTITY_WALKER], nullptr);
    EXPECT_EQ(state->entity_lists[ENTITY_NONE], walker);
    EXPECT_EQ(player()->player.health, 3);
}

// The record of a walker removed in the frame's first step stays in the
// frame's buckets; the later steps skip it.
TEST_F(DamageRules, WalkerRemovedMidFrameIsSkipped)
{
    entity_t* walker = spawn_walker(3.0f, 1.0f);
    walker->walker.health = 1;
    loose_hook(3.0f, 1.5f);
    testing::internal::CaptureStdout();
    row_buckets_t buckets;
    build_row_buckets(state, &buckets);
    run_step(state, &input, &services, &buckets);
    ASSERT_EQ(walker->type, (u32)ENTITY_NONE);
    walker->walker.hurt_timer = 0; // released records keep their fields
    for (i32 i = 0; i < 3; ++i) {
        loose_hook(3.0f, 1.5f);
        place(player(), 3.0f, START_Y); // the player in the old walker's place too
        run_step(state, &input, &services, &buckets);
    }
    EXPECT_EQ(count_lines(testing::internal::GetCapturedStdout()), 1);
    EXPECT_EQ(player()->player.health, 3);
}

TEST_F(DamageRules, CarriedHookHitsTheWalkerThePlayerRunsInto)
{
    entity_t* walker = spawn_walker(8.7f, 1.0f);
    hold(BUTTON_RIGHT);
    testing::internal::CaptureStdout();
    step();
    std::string printed = testing::internal::GetCapturedStdout();

    EXPECT_EQ(player()->player.health, 2);
    EXPECT_EQ(walker->walker.health, 2);
    EXPECT_EQ(walker->walker.hurt_timer, HURT_STEPS);
    ASSERT_EQ(hook()->hook.held, 1);
    vec2_t u = unit(walker->position, hook()->position);
    EXPECT_LT(u.x, 0.0f);
    EXPECT_EQ(printed, hit_line(u.x, u.y));
    EXPECT_FLOAT_EQ(hook()->velocity.x, 10.0f * u.x);
    EXPECT_FLOAT_EQ(hook()->velocity.y, 10.0f * u.y);
    vec2_t away = unit(walker->position, player()->position);
    EXPECT_FLOAT_EQ(player()->velocity.x, 20.0f * away.x);
    EXPECT_FLOAT_EQ(player()->velocity.y, 20.0f * away.y);

    release(BUTTON_RIGHT);
    step(); // the bounce moves the carried hook once, then it is back in hand
    EXPECT_EQ(hook()->position.x, player()->position.x);
    EXPECT_EQ(hook()->velocity.x, 0.0f);
    EXPECT_EQ(hook()->velocity.y, 0.0f);
    EXPECT_EQ(walker->position.x, 8.7f);
}

TEST_F(DamageRules, ContactWhileHangingCostsAHeartButDoesNotMove)
{
    hang_from_ledge();
    ASSERT_EQ(player()->player.hanging, 1);
    vec2_t hang = player()->position;
    entity_t* walker = spawn_walker(9.0f, 10.0f);
    testing::internal::CaptureStdout();
    step();
    // The carried hook, centred on the hanging player, hits the walker too.
    EXPECT_EQ(count_lines(testing::internal::GetCapturedStdout()), 1);
    EXPECT_EQ(walker->walker.health, 2);
    EXPECT_EQ(player()->player.health, 2);
    EXPECT_NE(player()->velocity.x, 0.0f); // the knockback is set...
    step(5);
    EXPECT_EQ(player()->position.x, hang.x); // ...and cancelled by the hang
    EXPECT_EQ(player()->position.y, hang.y);
    EXPECT_EQ(player()->player.hanging, 1);
    EXPECT_EQ(player()->player.health, 2);
}

} // namespace
