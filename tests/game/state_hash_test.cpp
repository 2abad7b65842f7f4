// The canonical state hash: independent of where the block lies, sensitive
// to every part of the state, and the same value on both builds (the pinned
// value below is checked by the x86-64 and the i386 test runs alike).
#include <gtest/gtest.h>

#include "game/entity_pool.h"
#include "game/game_frame.h"
#include "game/state_hash.h"
#include "tests/game/game_test_support.h"

namespace
{

u64 hash_of(const game_state_t* state)
{
    return hash_game_state(FNV_OFFSET_BASIS, state);
}

TEST(StateHash, SameContentAtTwoAddressesHashesAlike)
{
    game_block_t a;
    game_block_t b;
    reset_world(a.state());
    reset_world(b.state());
    ASSERT_NE(a.state(), b.state());
    EXPECT_EQ(hash_of(a.state()), hash_of(b.state()));
}

TEST(StateHash, PinnedValueOfAFreshWorld)
{
    game_block_t block;
    reset_world(block.state());
    // Changes only when the level, the reset or the hash's canonical form changes.
    EXPECT_EQ(hash_of(block.state()), 0x8ec4ce0d88940a05ull);
}

TEST(StateHash, EveryPartOfTheStateCounts)
{
    struct change_t {
        const char* name;
        void (*apply)(game_state_t*);
    };
    const change_t changes[] = {
        {"a tile", [](game_state_t* s) { s->rooms[7].tiles[3][4] ^= 1; }},
        {"the mode", [](game_state_t* s) { s->mode = MODE_DEAD; }},
        {"the accumulator's sign bit", [](game_state_t* s) { s->step_accumulator = -0.0f; }},
        {"a walker's health", [](game_state_t* s) { s->entities[5].walker.health = 2; }},
        {"the player's hook",
         [](game_state_t* s) { s->entities[0].player.hook = &s->entities[2]; }},
        {"a list link", [](game_state_t* s) { s->entities[6].list_next = nullptr; }},
        {"a bucket link", [](game_state_t* s) { s->entities[7].bucket_next = &s->entities[3]; }},
        {"a record past the used ones",
         [](game_state_t* s) { s->entities[MAX_ENTITIES - 1].size.x = 1.0f; }},
        {"the camera", [](game_state_t* s) { s->camera = nullptr; }},
        {"a released record", [](game_state_t* s) { release_entity(s, &s->entities[4]); }},
    };
    game_block_t base;
    reset_world(base.state());
    u64 base_hash = hash_of(base.state());
    for (const change_t& c : changes) {
        game_block_t changed;
        reset_world(changed.state());
        c.apply(changed.state());
        EXPECT_NE(hash_of(changed.state()), base_hash) << c.name;
    }
}

TEST(StateHash, StrayRecordsPastTheUsedOnesByPosition)
{
    // The records past the used ones are checked a block at a time; a record
    // that is not zero must enter with its index wherever it lies in a block.
    // The values were taken record by record, before the block check.
    struct stray_t {
        u32 index;
        u64 hash;
    };
    const stray_t strays[] = {
        {53, 0x3ab957fdf583e704ull},   // the first record past the used ones
        {255, 0x5304685c637e03b2ull},  // the last of the first block
        {256, 0x2d0d6beea8826dfeull},  // the first of a block
        {1000, 0xe1118396c72215ccull}, // inside a block
        {MAX_ENTITIES - 1, 0x462febc8b672825full},
    };
    for (const stray_t& stray : strays) {
        game_block_t block;
        reset_world(block.state());
        ASSERT_LE(block.state()->entity_count, stray.index);
        block.state()->entities[stray.index].size.x = 1.0f;
        EXPECT_EQ(hash_of(block.state()), stray.hash) << "a stray record at " << stray.index;
    }
}

TEST(StateHash, CommandsAndPlayRequestsByContent)
{
    game_block_t block;
    game_state_t* s = block.state();
    render_command_t upload;
    memset(&upload, 0, sizeof(upload));
    upload.type = RENDER_UPLOAD_TEXTURE;
    upload.upload.image = &s->images[2];
    upload.upload.slot = 2;
    render_command_t other = upload;
    other.upload.image = &s->images[3];
    EXPECT_NE(hash_render_command(FNV_OFFSET_BASIS, s, &upload),
              hash_render_command(FNV_OFFSET_BASIS, s, &other));

    f32 points_a[4] = {0.0f, 0.0f, 0.5f, 0.5f};
    f32 points_b[4] = {0.0f, 0.0f, 0.5f, 0.5f};
    render_command_t lines;
    memset(&lines, 0, sizeof(lines));
    lines.type = RENDER_LINES;
    lines.lines.count = 2;
    lines.lines.points = points_a;
    render_command_t same = lines;
    same.lines.points = points_b;
    EXPECT_EQ(hash_render_command(FNV_OFFSET_BASIS, s, &lines),
              hash_render_command(FNV_OFFSET_BASIS, s, &same));
    points_b[3] = 0.25f;
    EXPECT_NE(hash_render_command(FNV_OFFSET_BASIS, s, &lines),
              hash_render_command(FNV_OFFSET_BASIS, s, &same));

    EXPECT_EQ(sound_record_of(s, &s->sound_jump), SOUND_RECORD_JUMP);
    EXPECT_EQ(sound_record_of(s, &s->sound_pickup_heart), SOUND_RECORD_PICKUP_HEART);
    EXPECT_STREQ(sound_record_name(SOUND_RECORD_JUMP), "jump");
    EXPECT_STREQ(sound_record_name(SOUND_RECORD_PICKUP_HEART), "pickup_heart");
    EXPECT_NE(hash_play_request(FNV_OFFSET_BASIS, s, &s->sound_jump),
              hash_play_request(FNV_OFFSET_BASIS, s, &s->sound_pickup_heart));
}

TEST(StateHash, PoolIndexOfForeignAndMisalignedPointers)
{
    game_block_t block;
    game_state_t* s = block.state();
    EXPECT_EQ(pool_index_of(s, nullptr), -1);
    EXPECT_EQ(pool_index_of(s, &s->entities[0]), 0);
    EXPECT_EQ(pool_index_of(s, &s->entities[MAX_ENTITIES - 1]), (i32)MAX_ENTITIES - 1);
    entity_t outside;
    EXPECT_EQ(pool_index_of(s, &outside), -1);
    EXPECT_EQ(pool_index_of(s, (const entity_t*)((const u8*)&s->entities[3] + 4)), -1);
}

} // namespace
