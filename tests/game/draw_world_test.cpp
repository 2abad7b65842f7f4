// The camera and the world drawing, read from the command stream that
// draw_world submits for a prepared world (the game's own reset and level).
#include "tests/game/draw_fixture.h"

#include <algorithm>
#include <string>

namespace
{

constexpr f32 START_CAMERA_Y = 1.01f - 2.78125f; // world units, the camera's bottom at the start
constexpr f32 TILE_PICTURE = 1.14f;              // world units
constexpr f32 NEAR_SCREEN = 2e-6f;               // screen units

struct tile_t {
    i32 row; // world row
    i32 column;
    size_t index; // position in the command stream
};

bool is_tile(const render_command_t& c)
{
    return c.type == RENDER_SPRITE && c.sprite.slot == TEXTURE_TILE &&
           std::fabs(sprite_width(c) - TILE_PICTURE * VIEW_SCALE) < 1e-5f;
}

// The tile sprites with the world cell each one stands for.
std::vector<tile_t> tiles_of(const std::vector<render_command_t>& commands,
                             const game_state_t* state)
{
    std::vector<tile_t> tiles;
    for (size_t i = 0; i < commands.size(); ++i) {
        if (!is_tile(commands[i])) {
            continue;
        }
        const vec2_t bl = commands[i].sprite.corners[0];
        f64 x = f64(bl.x) / f64(state->view_scale_x) + f64(state->view_center_x) + 0.07;
        f64 y = f64(bl.y) / f64(state->view_scale_y) + f64(state->view_center_y) + 0.07;
        tiles.push_back(tile_t{i32(std::lround(y)), i32(std::lround(x)), i});
    }
    return tiles;
}

size_t count_sprites(const std::vector<render_command_t>& commands, i32 slot, f32 world_width)
{
    return size_t(std::count_if(commands.begin(), commands.end(), [&](const render_command_t& c) {
        return c.type == RENDER_SPRITE && c.sprite.slot == slot &&
               std::fabs(sprite_width(c) - world_width * VIEW_SCALE) < 1e-5f;
    }));
}

// Index of the first sprite of `slot` and world width `w`, or npos.
size_t find_sprite(const std::vector<render_command_t>& commands, i32 slot, f32 w, size_t from = 0)
{
    for (size_t i = from; i < commands.size(); ++i) {
        const render_command_t& c = commands[i];
        if (c.type == RENDER_SPRITE && c.sprite.slot == slot &&
            std::fabs(sprite_width(c) - w * VIEW_SCALE) < 1e-5f) {
            return i;
        }
    }
    return std::string::npos;
}

} // namespace

// ---- camera_follow ----------------------------------------------------------

struct follow_case_t {
    const char* name;
    u32 target_type;
    vec2_t target;
    f32 camera_height;
    bool moves;
    vec2_t expected; // when it moves
};

TEST_F(DrawFixture, CameraFollowKeepsTheTargetsFeetAFixedHeightAboveTheViewsBottom)
{
    const follow_case_t cases[] = {
        {"start", ENTITY_PLAYER, {8.0f, 1.01f}, 9.5625f, true, {8.0f, 1.01f - 2.78125f}},
        {"off centre, high up", ENTITY_PLAYER, {3.5f, 100.0f}, 9.5625f, true, {8.0f, 97.21875f}},
        {"below the world", ENTITY_PLAYER, {14.0f, -20.0f}, 9.5625f, true, {8.0f, -22.78125f}},
        {"own height decides", ENTITY_HEART, {1.0f, 50.0f}, 10.0f, true, {8.0f, 47.0f}},
        {"target released", ENTITY_NONE, {3.0f, 40.0f}, 9.5625f, false, {}},
        {"target of no kind", 2, {3.0f, 40.0f}, 9.5625f, false, {}},
    };
    for (const follow_case_t& c : cases) {
        SCOPED_TRACE(c.name);
        entity_t target{};
        target.type = c.target_type;
        target.position = c.target;
        entity_t cam{};
        cam.type = ENTITY_CAMERA;
        cam.size = vec2_t{17.0f, c.camera_height};
        cam.position = vec2_t{5.0f, 5.0f};
        cam.camera.target = &target;
        camera_follow(state, &cam);
        vec2_t expected = c.moves ? c.expected : vec2_t{5.0f, 5.0f};
        EXPECT_EQ(cam.position.x, expected.x);
        EXPECT_EQ(cam.position.y, expected.y);
        EXPECT_EQ(cam.velocity.x, 0.0f);
        EXPECT_EQ(cam.velocity.y, 0.0f);
    }
}

TEST_F(DrawFixture, CameraWithoutTargetStaysPut)
{
    entity_t cam{};
    cam.type = ENTITY_CAMERA;
    cam.size = vec2_t{17.0f, 9.5625f};
    cam.position = vec2_t{8.0f, 12.0f};
    camera_follow(state, &cam);
    EXPECT_EQ(cam.position.y, 12.0f);
}

// ---- the view transform -----------------------------------------------------

struct view_case_t {
    const char* name;
    f32 camera_prev_y;
    f32 camera_y;
    f32 interpolation;
    f32 expected_center_y;
};

TEST_F(DrawFixture, ViewTransformFollowsTheBlendedCamera)
{
    const view_case_t cases[] = {
        {"start, early in the step", START_CAMERA_Y, START_CAMERA_Y, 0.25f, 3.01f},
        {"start, end of the step", START_CAMERA_Y, START_CAMERA_Y, 1.0f, 3.01f},
        {"rising, a quarter in", 10.0f, 12.0f, 0.25f, 15.28125f},
        {"falling, halfway", 40.0f, 39.0f, 0.5f, 44.28125f},
    };
    for (const view_case_t& c : cases) {
        SCOPED_TRACE(c.name);
        camera()->prev_position = vec2_t{8.0f, c.camera_prev_y};
        camera()->position = vec2_t{8.0f, c.camera_y};
        state->interpolation = c.interpolation;
        draw();
        EXPECT_EQ(state->view_center_x, 8.0f);
        EXPECT_FLOAT_EQ(state->view_center_y, c.expected_center_y);
        EXPECT_FLOAT_EQ(state->view_scale_x, VIEW_SCALE);
        EXPECT_FLOAT_EQ(state->view_scale_y, VIEW_SCALE);
    }
}

TEST_F(DrawFixture, FloorsLeftTileIsTheFirstPictureAndOverlapsItsCell)
{
    state->total_time = 7.25f;
    std::vector<render_command_t> commands = draw();
    ASSERT_FALSE(commands.empty());
    const render_command_t& first = commands[0];
    ASSERT_EQ(first.type, RENDER_SPRITE);
    EXPECT_EQ(first.sprite.slot, TEXTURE_TILE);
    const f64 scale = 2.0 / 17.0;
    const f64 x0 = (0.0 - 8.0 - 0.07) * scale;
    const f64 y0 = (0.0 - 3.01 - 0.07) * scale;
    const f64 side = 1.14 * scale;
    const f64 expected[4][2] = {{x0, y0}, {x0 + side, y0}, {x0 + side, y0 + side}, {x0, y0 + side}};
    for (i32 k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        EXPECT_NEAR(first.sprite.corners[k].x, expected[k][0], NEAR_SCREEN);
        EXPECT_NEAR(first.sprite.corners[k].y, expected[k][1], NEAR_SCREEN);
    }
    for (const render_command_t& c : commands) {
        if (c.type == RENDER_SPRITE) {
            EXPECT_EQ(c.sprite.time, 7.25f);
        }
    }
}

// ---- tiles: rooms and row culling -------------------------------------------

struct rows_case_t {
    const char* name;
    f32 camera_y;
    i32 first_row; // world rows drawn, inclusive
    i32 last_row;
};

TEST_F(DrawFixture, TileRowsAreCulledAtBothEndsOfTheView)
{
    const rows_case_t cases[] = {
        // The view reaches under the floor: room 0 only, rows up to 1.0 above the top.
        {"start", START_CAMERA_Y, 0, 8},
        {"inside room 1", 20.0f, 19, 30},
        // A row exactly 1.5 under the bottom is drawn; the next one down is not.
        {"bottom limit", 21.5f, 20, 31},
        {"just past the bottom limit", 21.55f, 21, 31},
        // A row exactly 1.0 above the top is drawn; the next one up is not.
        {"top limit", 19.4375f, 18, 30},
        {"just past the top limit", 19.4f, 18, 29},
        {"across rooms 2 and 3", 40.0f, 39, 50},
        // The top of the view leaves the world: the top room is the last one.
        {"top of the world", 250.0f, 249, 255},
    };
    for (const rows_case_t& c : cases) {
        SCOPED_TRACE(c.name);
        place(camera(), 8.0f, c.camera_y);
        std::vector<render_command_t> commands = draw();
        std::vector<tile_t> tiles = tiles_of(commands, state);
        ASSERT_FALSE(tiles.empty());

        // Exactly the solid cells of the rows in range, bottom row first.
        std::vector<std::pair<i32, i32>> drawn;
        for (const tile_t& t : tiles) {
            drawn.push_back({t.row, t.column});
        }
        std::vector<std::pair<i32, i32>> solid;
        for (i32 row = c.first_row; row <= c.last_row; ++row) {
            for (i32 column = 0; column < WORLD_COLUMNS; ++column) {
                if (state->rooms[row / ROOM_SIZE].tiles[row % ROOM_SIZE][column] != 0) {
                    solid.push_back({row, column});
                }
            }
        }
        EXPECT_EQ(drawn, solid);
    }
}

// ---- room numbers -----------------------------------------------------------

struct label_case_t {
    const char* name;
    f32 camera_y;
    const char* rooms; // the visible rooms' digits, bottom first
    i32 first_room;
};

TEST_F(DrawFixture, EachVisibleRoomIsNumberedInHexAfterItsTiles)
{
    const label_case_t cases[] = {
        // Room 0's number stands at world y 13, above the start view: drawn, then clipped.
        {"start", START_CAMERA_Y, "0", 0},
        {"rooms 10 and 11", 168.0f, "ab", 10},
        {"top room", 250.0f, "f", 15},
    };
    const color_t red = {1.0f, 0.0f, 0.0f, 1.0f};
    for (const label_case_t& c : cases) {
        SCOPED_TRACE(c.name);
        place(camera(), 8.0f, c.camera_y);
        std::vector<render_command_t> commands = draw();
        std::vector<tile_t> tiles = tiles_of(commands, state);

        // The ropes come in one run per room; at these views the hook is held, so
        // every rope is a room number.
        std::vector<std::vector<render_command_t>> runs;
        std::vector<size_t> run_starts;
        for (size_t i = 0; i < commands.size(); ++i) {
            if (commands[i].type != RENDER_ROPE) {
                continue;
            }
            if (i == 0 || commands[i - 1].type != RENDER_ROPE) {
                runs.push_back({});
                run_starts.push_back(i);
            }
            runs.back().push_back(commands[i]);
        }
        const std::string digits = c.rooms;
        ASSERT_EQ(runs.size(), digits.size());

        const f64 scale = 2.0 / 17.0;
        const f64 center_y = f64(c.camera_y) + 9.5625 / 2.0;
        for (size_t k = 0; k < digits.size(); ++k) {
            SCOPED_TRACE(digits.substr(k, 1));
            const i32 room = c.first_room + i32(k);
            const f64 x = (-0.4 - 8.0) * scale;
            const f64 y = ((room + 1) * 16.0 - 3.0 - center_y) * scale;
            expect_same_ropes(runs[k],
                              font_glyph(digits[k], f32(x), f32(y), f32(0.3 * scale),
                                         f32(0.3 * scale), red, 0.005f),
                              NEAR_SCREEN);
            // After every tile of its room, before any tile of the rooms above.
            for (const tile_t& t : tiles) {
                if (t.row / ROOM_SIZE <= room) {
                    EXPECT_LT(t.index, run_starts[k]);
                } else {
                    EXPECT_GT(t.index, run_starts[k]);
                }
            }
        }
    }
}

// ---- entities ---------------------------------------------------------------

struct blink_case_t {
    u32 kind;
    i32 hurt_timer;
    bool drawn;
};

TEST_F(DrawFixture, OddHurtTimerHidesPlayerAndWalker)
{
    const blink_case_t cases[] = {
        {ENTITY_PLAYER, 60, true}, {ENTITY_PLAYER, 59, false}, {ENTITY_PLAYER, 58, true},
        {ENTITY_PLAYER, 0, true},  {ENTITY_WALKER, 60, true},  {ENTITY_WALKER, 59, false},
        {ENTITY_WALKER, 58, true}, {ENTITY_WALKER, 1, false},
    };
    entity_t* walker = allocate_entity(state, ENTITY_WALKER);
    place(walker, 4.0f, 1.0f);
    walker->size = vec2_t{1.2f, 1.2f};
    walker->walker.health = 3;
    for (const blink_case_t& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << (c.kind == ENTITY_PLAYER ? "player " : "walker ") << c.hurt_timer);
        player()->player.hurt_timer = c.kind == ENTITY_PLAYER ? c.hurt_timer : 0;
        walker->walker.hurt_timer = c.kind == ENTITY_WALKER ? c.hurt_timer : 0;
        std::vector<render_command_t> commands = draw();
        const size_t players = count_sprites(commands, TEXTURE_TILE, 0.8f);
        const size_t walkers = count_sprites(commands, TEXTURE_WALKER, 1.2f);
        EXPECT_EQ(c.kind == ENTITY_PLAYER ? players : walkers, c.drawn ? 1u : 0u);
        EXPECT_EQ(c.kind == ENTITY_PLAYER ? walkers : players, 1u); // the other one is drawn
        EXPECT_EQ(count_sprites(commands, TEXTURE_TILE, 0.4f), 1u); // the hook never blinks
    }
}

TEST_F(DrawFixture, HeldHookIsDrawnFirstAndCoveredByThePlayer)
{
    // As the hand carries it: the hook's middle at the player's middle.
    place(hook(), 8.0f, 1.01f + 0.45f - 0.2f);
    std::vector<render_command_t> commands = draw();
    const size_t hook_at = find_sprite(commands, TEXTURE_TILE, 0.4f);
    const size_t player_at = find_sprite(commands, TEXTURE_TILE, 0.8f);
    ASSERT_NE(hook_at, std::string::npos);
    ASSERT_NE(player_at, std::string::npos);
    EXPECT_LT(hook_at, player_at);
    // The hook is in the hand: no rope after the room number's strokes.
    EXPECT_TRUE(std::none_of(commands.begin() + i64(hook_at), commands.end(),
                             [](const render_command_t& c) { return c.type == RENDER_ROPE; }));
    // The small square lies inside the player's picture.
    const render_command_t& h = commands[hook_at];
    const render_command_t& p = commands[player_at];
    EXPECT_GT(h.sprite.corners[0].x, p.sprite.corners[0].x);
    EXPECT_LT(h.sprite.corners[2].x, p.sprite.corners[2].x);
    EXPECT_GT(h.sprite.corners[0].y, p.sprite.corners[0].y);
    EXPECT_LT(h.sprite.corners[2].y, p.sprite.corners[2].y);
}

TEST_F(DrawFixture, EntitiesGoBucketByBucketAndNewestFirstWithinOne)
{
    entity_t* walker = allocate_entity(state, ENTITY_WALKER); // bucket 0, after the player
    place(walker, 4.0f, 1.0f);
    walker->size = vec2_t{1.2f, 1.2f};
    entity_t* heart = allocate_entity(state, ENTITY_HEART); // bucket 1, newest of all
    place(heart, 5.5f, 5.0f);
    heart->size = vec2_t{0.4f, 0.4f};

    std::vector<render_command_t> commands = draw();
    const size_t walker_at = find_sprite(commands, TEXTURE_WALKER, 1.2f);
    const size_t hook_at = find_sprite(commands, TEXTURE_TILE, 0.4f);
    const size_t player_at = find_sprite(commands, TEXTURE_TILE, 0.8f);
    // The new heart is the last heart picture (the level's own are in bucket 0).
    size_t heart_at = std::string::npos;
    for (size_t i = find_sprite(commands, TEXTURE_HEART, 0.4f); i != std::string::npos;
         i = find_sprite(commands, TEXTURE_HEART, 0.4f, i + 1)) {
        heart_at = i;
    }
    ASSERT_NE(walker_at, std::string::npos);
    ASSERT_NE(heart_at, std::string::npos);
    EXPECT_LT(walker_at, hook_at);
    EXPECT_LT(hook_at, player_at);
    EXPECT_LT(player_at, heart_at);
    const f32 expected_x0 = f32((5.5 - 8.0 - 0.2) * (2.0 / 17.0));
    EXPECT_NEAR(commands[heart_at].sprite.corners[0].x, expected_x0, NEAR_SCREEN);

    // Every tile comes before every entity.
    for (const tile_t& t : tiles_of(commands, state)) {
        EXPECT_LT(t.index, walker_at);
    }
}

TEST_F(DrawFixture, RecordReleasedAfterTheBucketsWereBuiltIsSkipped)
{
    // Pool records 3 and 4 are the level's hearts at (13.5, 1.0) and (2.5, 3.0),
    // both inside the start view.
    ASSERT_EQ(state->entities[3].type, (u32)ENTITY_HEART);
    ASSERT_EQ(count_sprites(draw(), TEXTURE_HEART, 0.4f), 2u);
    row_buckets_t buckets;
    build_row_buckets(state, &buckets);
    release_entity(state, &state->entities[3]);
    recording_reset();
    draw_world(state, &services, &buckets);
    const size_t heart_at = find_sprite(recording.commands, TEXTURE_HEART, 0.4f);
    ASSERT_NE(heart_at, std::string::npos);
    EXPECT_EQ(count_sprites(recording.commands, TEXTURE_HEART, 0.4f), 1u);
    EXPECT_NEAR(recording.commands[heart_at].sprite.corners[0].x, (2.5 - 8.0 - 0.2) * (2.0 / 17.0),
                NEAR_SCREEN);
}

struct blend_case_t {
    const char* name;
    vec2_t prev;
    vec2_t now;
    f32 interpolation;
    bool drawn;
    vec2_t drawn_at; // world position of the picture's bottom middle
};

TEST_F(DrawFixture, EntitiesAreDrawnBlendedButCulledWhereTheyAreNow)
{
    const f32 top = START_CAMERA_Y + 9.5625f;
    const blend_case_t cases[] = {
        {"at rest", {8.0f, 1.01f}, {8.0f, 1.01f}, 0.25f, true, {8.0f, 1.01f}},
        {"halfway", {8.0f, 1.01f}, {9.0f, 2.01f}, 0.5f, true, {8.5f, 1.51f}},
        {"a quarter", {2.0f, 3.0f}, {6.0f, 5.0f}, 0.25f, true, {3.0f, 3.5f}},
        // Shown blended inside the view, but already out of it at the step's end.
        {"left the top", {8.0f, 5.0f}, {8.0f, top + 0.5f}, 0.25f, false, {}},
        // Touching the view's top edge is no overlap.
        {"feet on the top edge", {8.0f, top}, {8.0f, top}, 1.0f, false, {}},
        {"just under the top edge",
         {8.0f, std::nextafter(top, 0.0f)},
         {8.0f, std::nextafter(top, 0.0f)},
         1.0f,
         true,
         {8.0f, std::nextafter(top, 0.0f)}},
        // Its head just inside the bottom edge.
        {"below, head inside",
         {8.0f, START_CAMERA_Y - 0.85f},
         {8.0f, START_CAMERA_Y - 0.85f},
         1.0f,
         true,
         {8.0f, START_CAMERA_Y - 0.85f}},
    };
    for (const blend_case_t& c : cases) {
        SCOPED_TRACE(c.name);
        player()->prev_position = c.prev;
        player()->position = c.now;
        state->interpolation = c.interpolation;
        std::vector<render_command_t> commands = draw();
        const size_t at = find_sprite(commands, TEXTURE_TILE, 0.8f);
        ASSERT_EQ(at != std::string::npos, c.drawn);
        if (!c.drawn) {
            continue;
        }
        const f64 scale = 2.0 / 17.0;
        const render_command_t& p = commands[at];
        EXPECT_NEAR(p.sprite.corners[0].x, (f64(c.drawn_at.x) - 8.0 - 0.4) * scale, NEAR_SCREEN);
        EXPECT_NEAR(p.sprite.corners[0].y, (f64(c.drawn_at.y) - 3.01) * scale, NEAR_SCREEN);
        EXPECT_NEAR(sprite_height(p), 0.9 * scale, NEAR_SCREEN);
    }
}

TEST_F(DrawFixture, EntityWhoseHeadTouchesTheViewsBottomIsNotDrawn)
{
    const f32 head = 1.01f + 0.9f; // the player's box top at the start
    place(camera(), 8.0f, head);
    EXPECT_EQ(count_sprites(draw(), TEXTURE_TILE, 0.8f), 0u);
    place(camera(), 8.0f, std::nextafter(head, 0.0f));
    EXPECT_EQ(count_sprites(draw(), TEXTURE_TILE, 0.8f), 1u);
}

struct side_case_t {
    f32 x;
    bool drawn;
};

TEST_F(DrawFixture, EntitiesTouchingTheViewsSidesAreNotDrawn)
{
    // The view spans x -0.5 to 16.5; a heart one unit wide.
    const side_case_t cases[] = {
        {-1.0f, false},
        {-0.75f, true},
        {16.75f, true},
        {17.0f, false},
    };
    entity_t* heart = allocate_entity(state, ENTITY_HEART);
    heart->size = vec2_t{1.0f, 1.0f};
    for (const side_case_t& c : cases) {
        SCOPED_TRACE(c.x);
        place(heart, c.x, 4.0f);
        EXPECT_EQ(count_sprites(draw(), TEXTURE_HEART, 1.0f), c.drawn ? 1u : 0u);
    }
}

// ---- the rope ---------------------------------------------------------------

struct rope_case_t {
    const char* name;
    f32 player_y;
    u8 held;
    bool rope;
    bool player_drawn;
};

TEST_F(DrawFixture, RopeRunsFromThePlayerToALooseHookWhileThePlayerShows)
{
    const f32 top = START_CAMERA_Y + 9.5625f;
    const rope_case_t cases[] = {
        {"hook thrown", 1.01f, 0, true, true},
        {"hook in hand", 1.01f, 1, false, true},
        {"player just off the top", top, 0, false, false},
        {"player high above", 30.0f, 0, false, false},
        {"player just inside the top", std::nextafter(top, 0.0f), 0, true, true},
    };
    const f64 scale = 2.0 / 17.0;
    for (const rope_case_t& c : cases) {
        SCOPED_TRACE(c.name);
        place(player(), 6.0f, c.player_y);
        hook()->hook.held = c.held;
        // The loose hook moves during the last step: it is drawn blended.
        hook()->prev_position = vec2_t{10.0f, 3.0f};
        hook()->position = vec2_t{11.0f, 4.0f};
        state->interpolation = 0.5f;
        std::vector<render_command_t> commands = draw();
        std::vector<render_command_t> ropes = recorded_of_type(RENDER_ROPE);
        ropes.erase(ropes.begin(), ropes.begin() + 6); // the room number "0"
        const size_t player_at = find_sprite(commands, TEXTURE_TILE, 0.8f);
        EXPECT_EQ(player_at != std::string::npos, c.player_drawn);
        EXPECT_NE(find_sprite(commands, TEXTURE_TILE, 0.4f), std::string::npos); // the hook shows
        ASSERT_EQ(ropes.size(), c.rope ? 1u : 0u);
        if (!c.rope) {
            continue;
        }
        const render_command_t& r = ropes[0];
        EXPECT_NEAR(r.rope.from.x, (6.0 - 8.0) * scale, NEAR_SCREEN);
        EXPECT_NEAR(r.rope.from.y, (f64(c.player_y) + 0.45 - 3.01) * scale, NEAR_SCREEN);
        EXPECT_NEAR(r.rope.to.x, (10.5 - 8.0) * scale, NEAR_SCREEN);
        EXPECT_NEAR(r.rope.to.y, (3.5 + 0.2 - 3.01) * scale, NEAR_SCREEN);
        EXPECT_FLOAT_EQ(r.rope.thickness, f32(0.08 * scale));
        EXPECT_TRUE(same_color(r.rope.color, color_t{1.0f, 1.0f, 1.0f, 1.0f}));
        // The rope lies under the player's picture.
        size_t rope_at = 0;
        for (size_t i = 0; i < commands.size(); ++i) {
            if (commands[i].type == RENDER_ROPE) {
                rope_at = i;
            }
        }
        EXPECT_EQ(rope_at + 1, player_at);
    }
}

TEST(DrawWorldBeforeReset, ZeroedStateDrawsNothing)
{
    game_state_t* state = static_cast<game_state_t*>(calloc(1, sizeof(game_state_t)));
    ASSERT_NE(state, nullptr);
    platform_api_t services = recording_services();
    recording_reset();
    row_buckets_t buckets{};
    draw_world(state, &services, &buckets);
    EXPECT_TRUE(recording.commands.empty());
    free(state);
}
