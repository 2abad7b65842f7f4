// The generated level: the generator's sequence and the fixed check values of
// the one level it makes (tiles, hearts, walkers), and a second generation.
#include <gtest/gtest.h>

#include <vector>

#include "game/entity_pool.h"
#include "game/game_frame.h"
#include "game/level.h"
#include "tests/game/game_test_support.h"

namespace
{

// The fields by which two generations are compared. Size, velocity and previous position are left
// out, so equal lists do not prove equal records.
struct placed_t {
    u32 type;
    f32 x;
    f32 y;
};

// Copies the values out, so the list stays as it was when a later generate_level appends to the
// state. A first at or past entity_count gives an empty list. The tests pass 3, the index where
// the hearts and walkers begin.
std::vector<placed_t> records_from(const game_state_t* state, u32 first)
{
    std::vector<placed_t> result;
    for (u32 i = first; i < state->entity_count; ++i) {
        const entity_t& e = state->entities[i];
        result.push_back(placed_t{e.type, e.position.x, e.position.y});
    }
    return result;
}

int count_solid(const game_state_t* state)
{
    int solid = 0;
    for (int row = 0; row < WORLD_ROWS; ++row) {
        for (int column = 0; column < WORLD_COLUMNS; ++column) {
            solid += world_tile(state, row, column) != 0 ? 1 : 0;
        }
    }
    return solid;
}

TEST(Generator, StepsOfTheSequence)
{
    u32 seed = 0;
    // A step multiplies by 214013, adds 2531011 and returns the state shifted right by 16. From 0
    // the state becomes 2531011, and 2531011 / 65536 rounds down to 38.
    EXPECT_EQ(lcg_next(&seed), 38u);
    EXPECT_EQ(seed, 2531011u);
    // The state keeps 31 bits: a seed with the top bit set wraps around.
    u32 high = 0x7fffffffu;
    u32 value = lcg_next(&high);
    // The u32 product wraps modulo 2^32, which leaves the low 31 bits intact for the mask. Here
    // 0x7fffffff acts as -1 modulo 2^31, so the state is 2531011 - 214013 = 2316998 and the value
    // 35.
    u32 expected_state = (0x7fffffffu * 214013u + 2531011u) & 0x7fffffffu;
    EXPECT_EQ(high, expected_state);
    EXPECT_EQ(value, expected_state >> 16);
    // A state below 2^31 shifted right by 16 leaves 15 bits, hence 32767 as the upper bound.
    for (int i = 0; i < 1000; ++i) {
        EXPECT_LE(lcg_next(&seed), 32767u);
        EXPECT_LT(seed, 0x80000000u);
    }
}

TEST(WorldTile, OutsideTheWorldIsEmpty)
{
    game_block_t block;
    game_state_t* state = block.state();
    generate_level(state);
    // A solid corner comes first, so that the zeros after it cannot come from a blank world.
    EXPECT_EQ(world_tile(state, 0, 0), 1);
    EXPECT_EQ(world_tile(state, -1, 0), 0);
    EXPECT_EQ(world_tile(state, 256, 0), 0);
    EXPECT_EQ(world_tile(state, 5, -1), 0);
    EXPECT_EQ(world_tile(state, 5, 16), 0);
    // Rows 16 on belong to room 1.
    state->rooms[1].tiles[0][7] = 1;
    state->rooms[0].tiles[15][7] = 0;
    EXPECT_EQ(world_tile(state, 16, 7), 1);
    EXPECT_EQ(world_tile(state, 15, 7), 0);
}

class GeneratedLevel : public testing::Test
{
protected:
    void SetUp() override
    {
        reset_world(block.state());
    }
    game_block_t block;
};

TEST_F(GeneratedLevel, HoldsTwelveHeartsAndThirtyEightWalkers)
{
    const game_state_t* state = block.state();
    EXPECT_EQ(state->entity_count, 53u);
    int hearts = 0;
    int walkers = 0;
    // Three earlier records plus 12 hearts and 38 walkers make up the 53, so no other type follows
    // index 2.
    for (const placed_t& p : records_from(state, 3)) {
        hearts += p.type == ENTITY_HEART ? 1 : 0;
        walkers += p.type == ENTITY_WALKER ? 1 : 0;
    }
    EXPECT_EQ(hearts, 12);
    EXPECT_EQ(walkers, 38);
}

TEST_F(GeneratedLevel, RoomsAndSolidTiles)
{
    const game_state_t* state = block.state();
    EXPECT_EQ(count_solid(state), 966);
    for (int i = 0; i < ROOM_COUNT; ++i) {
        EXPECT_EQ(state->rooms[i].kind, 0);
        EXPECT_EQ(state->rooms[i].index, i);
    }
    struct row_case_t {
        int row;
        std::vector<int> solid_columns;
    };
    const row_case_t rows[] = {
        {0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
        {1, {0, 15}},
        {2, {0, 2, 8, 13, 15}},
        {3, {0, 9, 15}},
    };
    for (const row_case_t& r : rows) {
        std::vector<int> solid;
        for (int column = 0; column < WORLD_COLUMNS; ++column) {
            if (world_tile(state, r.row, column) != 0) {
                solid.push_back(column);
            }
        }
        EXPECT_EQ(solid, r.solid_columns) << "world row " << r.row;
    }
    for (int row = 0; row < WORLD_ROWS; ++row) {
        EXPECT_EQ(world_tile(state, row, 0), 1) << row;
        EXPECT_EQ(world_tile(state, row, 15), 1) << row;
    }
}

TEST_F(GeneratedLevel, PlacesTheFirstAndLastRecords)
{
    const game_state_t* state = block.state();
    struct record_case_t {
        u32 index;
        u32 type;
        f32 x;
        f32 y;
    };
    const record_case_t cases[] = {
        {3, ENTITY_HEART, 13.5f, 1.0f},    {4, ENTITY_HEART, 2.5f, 3.0f},
        {5, ENTITY_WALKER, 8.0f, 23.0f},   {51, ENTITY_WALKER, 5.0f, 251.0f},
        {52, ENTITY_WALKER, 6.0f, 251.0f},
    };
    for (const record_case_t& c : cases) {
        const entity_t& e = state->entities[c.index];
        EXPECT_EQ(e.type, c.type) << "record " << c.index;
        EXPECT_EQ(e.position.x, c.x) << "record " << c.index;
        EXPECT_EQ(e.position.y, c.y) << "record " << c.index;
        EXPECT_EQ(e.prev_position.x, c.x) << "record " << c.index;
        EXPECT_EQ(e.prev_position.y, c.y) << "record " << c.index;
        EXPECT_EQ(e.velocity.x, 0.0f);
        EXPECT_EQ(e.velocity.y, 0.0f);
    }
    const entity_t& heart = state->entities[3];
    EXPECT_EQ(heart.size.x, 0.4f);
    EXPECT_EQ(heart.size.y, 0.4f);
    const entity_t& walker = state->entities[5];
    EXPECT_EQ(walker.size.x, 1.2f);
    EXPECT_EQ(walker.size.y, 1.2f);
    EXPECT_EQ(walker.walker.health, 3);
    EXPECT_EQ(walker.walker.hurt_timer, 0);
    // The last two stand side by side with overlapping boxes.
    EXPECT_LT(state->entities[52].position.x - 0.6f, state->entities[51].position.x + 0.6f);
}

TEST_F(GeneratedLevel, WalkersStandInATwoByTwoSpaceOnASolidFloor)
{
    const game_state_t* state = block.state();
    for (const placed_t& p : records_from(state, 3)) {
        if (p.type != ENTITY_WALKER) {
            continue;
        }
        // A walker's x is the border between two columns and its y the top of its floor. The one
        // at (8, 23) gives right = 8 and row = 23: columns 7 and 8 must be solid in row 22 and
        // empty in rows 23 and 24.
        int row = (int)p.y;
        int right = (int)p.x;
        // The final touch empties row 1, after the walkers are placed; none stands there.
        ASSERT_GE(row, 2);
        EXPECT_EQ(world_tile(state, row - 1, right - 1), 1) << p.x << "," << p.y;
        EXPECT_EQ(world_tile(state, row - 1, right), 1) << p.x << "," << p.y;
        for (int r = row; r < row + 2; ++r) {
            EXPECT_EQ(world_tile(state, r, right - 1), 0) << p.x << "," << p.y;
            EXPECT_EQ(world_tile(state, r, right), 0) << p.x << "," << p.y;
        }
    }
}

TEST_F(GeneratedLevel, GeneratingAgainKeepsTheTilesAndAddsTheSameEntities)
{
    game_state_t* state = block.state();
    std::vector<placed_t> first = records_from(state, 3);
    room_t rooms[ROOM_COUNT];
    memcpy(rooms, state->rooms, sizeof(rooms));

    generate_level(state);
    generate_level(state);
    // A call appends its 50 records without clearing the old ones: 53 + 2 * 50 = 153.
    EXPECT_EQ(state->entity_count, 153u);
    // Whole rooms are compared byte by byte, so kind and index must stay the same too.
    EXPECT_EQ(memcmp(rooms, state->rooms, sizeof(rooms)), 0);
    std::vector<placed_t> all = records_from(state, 3);
    ASSERT_EQ(all.size(), 3 * first.size());
    for (size_t i = 0; i < all.size(); ++i) {
        // The modulo maps all three runs of 50 onto the first, so the order counts as well: i = 57
        // is compared with first[7].
        const placed_t& expected = first[i % first.size()];
        EXPECT_EQ(all[i].type, expected.type) << i;
        EXPECT_EQ(all[i].x, expected.x) << i;
        EXPECT_EQ(all[i].y, expected.y) << i;
    }
}

} // namespace
