// Tile collision: the region test on a hand-made tile map (cell boundaries,
// the world's edges, the camera's wide box) and the sweep in fifths.
#include <gtest/gtest.h>

#include <vector>

#include "game/collision.h"
#include "game/game_frame.h"
#include "tests/game/game_test_support.h"

namespace
{

// Checks the tile collision code against small worlds whose solid cells are listed by hand. Each
// case rebuilds the map in a shared game state, makes a bare entity of the wanted size and passes
// it either to region_is_free, with explicit end points, or to sweep_move, which works from the
// entity's own prev_position to its position. Positions name the bottom centre of a box, so an
// entity at (8, 1.01) stands just above floor row 0, which fills y from 0 to 1. Expected sweep
// results are given as counts of fifths and rebuilt in float32, so they can be compared exactly.
struct cell_t {
    int row;
    int column;
};

// A world with a floor (row 0), the two side columns, and the listed cells.
void build_map(game_state_t* state, const std::vector<cell_t>& cells)
{
    // The cases of a test share one state, so without this clearing the solid cells of earlier
    // cases would stay and block later ones.
    memset(state->rooms, 0, sizeof(state->rooms));
    for (int column = 0; column < WORLD_COLUMNS; ++column) {
        set_tile(state, 0, column, 1);
    }
    // No ceiling is added: above the floor, a box between x = 1 and x = 15 meets only the listed
    // cells, up to and beyond row 255.
    for (int row = 0; row < WORLD_ROWS; ++row) {
        set_tile(state, row, 0, 1);
        set_tile(state, row, 15, 1);
    }
    for (const cell_t& c : cells) {
        set_tile(state, c.row, c.column, 1);
    }
}

// Both positions are left at zero, so the caller has to set whichever ones the function under test
// reads.
entity_t box(f32 width, f32 height)
{
    entity_t e;
    memset(&e, 0, sizeof(e));
    e.type = ENTITY_WALKER;
    e.size = vec2_t{width, height};
    return e;
}

struct region_case_t {
    const char* name;
    std::vector<cell_t> cells;
    vec2_t size;
    vec2_t from;
    vec2_t to;
    bool free;
};

TEST(RegionIsFree, Cases)
{
    // Edges that merely touch do not collide. A box of height 1 at y = 2 has its top on 3, the
    // bottom of row 3, and is free; at y = 2.001 it overlaps. The camera box, 17 wide at x = 8,
    // spans -0.5 to 16.5 and so covers both side columns, which is why it is free only once its
    // bottom reaches 256.
    const region_case_t cases[] = {
        {"player at rest on the floor", {}, {0.8f, 0.9f}, {8.0f, 1.01f}, {8.0f, 1.01f}, true},
        {"ground probe reaches row 0", {}, {0.8f, 0.9f}, {8.0f, 1.01f}, {8.0f, 0.97f}, false},
        {"bottom edge on y = 1 misses row 0", {}, {0.8f, 0.9f}, {8.0f, 1.0f}, {8.0f, 1.0f}, true},
        {"top edge on a cell's bottom misses it",
         {{3, 8}},
         {0.8f, 1.0f},
         {8.5f, 2.0f},
         {8.5f, 2.0f},
         true},
        {"top edge just above a cell's bottom",
         {{3, 8}},
         {0.8f, 1.0f},
         {8.5f, 2.001f},
         {8.5f, 2.001f},
         false},
        {"right edge on x = 5 misses column 5",
         {{4, 5}},
         {1.0f, 0.5f},
         {4.5f, 4.2f},
         {4.5f, 4.2f},
         true},
        {"left edge on x = 5 touches column 5",
         {{4, 5}},
         {1.0f, 0.5f},
         {5.5f, 4.2f},
         {5.5f, 4.2f},
         false},
        {"left edge on x = 6 misses column 5",
         {{4, 5}},
         {1.0f, 0.5f},
         {6.5f, 4.2f},
         {6.5f, 4.2f},
         true},
        {"swept region covers a cell between the ends",
         {{4, 7}},
         {0.4f, 0.4f},
         {3.0f, 4.2f},
         {11.0f, 4.2f},
         false},
        {"swept region covers a cell below the path",
         {{10, 4}},
         {0.4f, 0.4f},
         {4.5f, 12.0f},
         {4.5f, 5.0f},
         false},
        {"a zero-length region inside empty cells",
         {},
         {0.0f, 0.0f},
         {7.5f, 7.5f},
         {7.5f, 7.5f},
         true},
        {"wholly above row 255", {}, {2.0f, 1.0f}, {0.5f, 256.0f}, {15.5f, 300.0f}, true},
        {"wholly below row 0", {}, {2.0f, 1.0f}, {8.0f, -5.0f}, {8.0f, -1.0f}, true},
        {"wholly left of the world", {}, {1.0f, 1.0f}, {-0.5f, 10.0f}, {-3.0f, 12.0f}, true},
        {"wholly right of the world", {}, {1.0f, 1.0f}, {16.5f, 10.0f}, {20.0f, 12.0f}, true},
        {"partly left of the world meets column 0",
         {},
         {1.0f, 1.0f},
         {0.2f, 10.0f},
         {0.2f, 10.0f},
         false},
        {"partly above the world meets row 255",
         {{255, 7}},
         {1.0f, 2.0f},
         {7.5f, 254.5f},
         {7.5f, 254.5f},
         false},
        {"partly above the world, empty cells only",
         {},
         {1.0f, 2.0f},
         {7.5f, 255.5f},
         {7.5f, 255.5f},
         true},
        {"camera box reaching a row meets the sides",
         {},
         {17.0f, 9.5625f},
         {8.0f, 100.0f},
         {8.0f, 100.0f},
         false},
        {"camera box above the world", {}, {17.0f, 9.5625f}, {8.0f, 256.0f}, {8.0f, 256.0f}, true},
        {"camera box just reaching row 255",
         {},
         {17.0f, 9.5625f},
         {8.0f, 255.9f},
         {8.0f, 255.9f},
         false},
    };
    game_block_t block;
    game_state_t* state = block.state();
    for (const region_case_t& c : cases) {
        build_map(state, c.cells);
        entity_t e = box(c.size.x, c.size.y);
        // Only the size counts: the entity's own position is ignored.
        e.position = vec2_t{1.5f, 0.5f};
        // The point (1.5, 0.5) lies inside the solid floor, so a test that wrongly used the
        // entity's position would fail the cases that expect a free region.
        e.prev_position = e.position;
        EXPECT_EQ(region_is_free(state, &e, c.from, c.to), c.free) << c.name;
        // Swapping the end points must not change the answer, because the region covered is the
        // same in both directions.
        EXPECT_EQ(region_is_free(state, &e, c.to, c.from), c.free) << c.name << " (reversed)";
    }
}

struct sweep_case_t {
    const char* name;
    std::vector<cell_t> cells;
    vec2_t size;
    vec2_t from;
    vec2_t to;
    int x_fifths; // fifths of the move kept in x; -1: the whole move is free
    int y_fifths;
};

// `start` plus `count` fifths of the way to `end`, added one after another in float32.
f32 after_fifths(f32 start, f32 end, int count)
{
    // Repeated addition can round differently from start + count * fifth, and the results are
    // compared with EXPECT_EQ, so the order of operations matters here. For the same reason five
    // fifths need not equal `end` exactly.
    f32 fifth = (end - start) / 5.0f;
    f32 value = start;
    for (int i = 0; i < count; ++i) {
        value = value + fifth;
    }
    return value;
}

TEST(SweepMove, Cases)
{
    // In the corner case x moves by 0.4 a fifth: the right edge reaches 6.7 after three and would
    // reach 7.1, inside the wall, after four. Then y moves by 0.6: the top reaches 6.8 after three
    // and would pass 7 on the fourth. Both counts are therefore 3.
    const sweep_case_t cases[] = {
        {"a free move is kept", {}, {0.8f, 0.9f}, {8.0f, 1.01f}, {9.0f, 3.0f}, -1, -1},
        {"a fall onto the floor stops at the last free fifth",
         {},
         {0.8f, 0.9f},
         {8.0f, 1.5f},
         {8.0f, 0.5f},
         0,
         2},
        {"an embedded box cannot move", {{5, 8}}, {0.8f, 0.9f}, {8.5f, 5.2f}, {9.5f, 7.0f}, 0, 0},
        {"a blocked zero-length move stays put",
         {{5, 8}},
         {0.8f, 0.9f},
         {8.5f, 5.2f},
         {8.5f, 5.2f},
         0,
         0},
        // A wall at column 7 from row 4 up and a ceiling on row 7 over columns 3 to 6: x stops
        // short of the wall at the starting height, then y climbs beside it up to the ceiling.
        {"a diagonal move into a corner",
         {{4, 7}, {5, 7}, {6, 7}, {7, 7}, {7, 3}, {7, 4}, {7, 5}, {7, 6}},
         {1.0f, 1.0f},
         {5.0f, 4.0f},
         {7.0f, 7.0f},
         3,
         3},
        {"a wall blocks x, y goes all the way",
         {{3, 10}, {4, 10}, {5, 10}},
         {1.0f, 1.0f},
         {9.0f, 3.0f},
         {10.0f, 4.0f},
         2,
         5},
        {"a blocked first fifth keeps the start x",
         {{3, 10}},
         {1.0f, 1.0f},
         {9.5f, 3.0f},
         {10.5f, 3.0f},
         0,
         5},
    };
    game_block_t block;
    game_state_t* state = block.state();
    for (const sweep_case_t& c : cases) {
        build_map(state, c.cells);
        entity_t e = box(c.size.x, c.size.y);
        e.prev_position = c.from;
        e.position = c.to;
        e.velocity = vec2_t{123.0f, -45.0f};
        sweep_move(state, &e);
        vec2_t expected = c.to;
        // A free move must end on `to` exactly, so -1 skips the summing. A count of 5 is
        // different: the move as a whole was blocked, but this axis still took every fifth.
        if (c.x_fifths >= 0) {
            expected.x = after_fifths(c.from.x, c.to.x, c.x_fifths);
            expected.y = after_fifths(c.from.y, c.to.y, c.y_fifths);
        }
        EXPECT_EQ(e.position.x, expected.x) << c.name;
        EXPECT_EQ(e.position.y, expected.y) << c.name;
        EXPECT_EQ(e.prev_position.x, c.from.x) << c.name;
        EXPECT_EQ(e.prev_position.y, c.from.y) << c.name;
        EXPECT_EQ(e.velocity.x, 123.0f) << c.name << ": the sweep writes the position only";
        EXPECT_EQ(e.velocity.y, -45.0f) << c.name;
    }
}

TEST(SweepMove, FallEndsAboveTheFloorByLessThanAFifth)
{
    game_block_t block;
    game_state_t* state = block.state();
    build_map(state, {});
    // Each fall aims at y = 0.5, inside the floor, so none is free as a whole. From 1.3 a fifth is
    // 0.16: the first step gives 1.14 and the second, 0.98, is blocked, leaving a gap of 0.14.
    const f32 starts[] = {1.3f, 1.5f, 2.0f, 3.7f};
    for (f32 start : starts) {
        entity_t e = box(0.8f, 0.9f);
        e.prev_position = vec2_t{8.0f, start};
        e.position = vec2_t{8.0f, 0.5f};
        sweep_move(state, &e);
        f32 fifth = (start - 0.5f) / 5.0f;
        EXPECT_GE(e.position.y, 1.0f) << start;
        // A gap of a full fifth or more would mean the sweep stopped although another step still
        // fitted above the floor.
        EXPECT_LT(e.position.y - 1.0f, fifth) << start;
        EXPECT_TRUE(region_is_free(state, &e, e.prev_position, e.position)) << start;
    }
}

} // namespace
