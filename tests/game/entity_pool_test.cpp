// The entity pool: allocation and release with the free list and the per-kind
// lists, the exhausted pool, the position accessors and the row buckets.
#include <gtest/gtest.h>

#include <cmath>
#include <unistd.h>

#include "game/entity_pool.h"
#include "tests/game/game_test_support.h"

namespace
{

// The records of a kind's list from its head, checking the back links.
std::vector<entity_t*> list_of(game_state_t* state, u32 kind)
{
    std::vector<entity_t*> records;
    entity_t* previous = nullptr;
    for (entity_t* e = state->entity_lists[kind]; e; e = e->list_next) {
        // The walk starts with a null `previous`, so this also requires the head record to have a
        // null back link.
        EXPECT_EQ(e->list_prev, previous) << "broken back link in list " << kind;
        records.push_back(e);
        previous = e;
        // A sound list cannot hold more than MAX_ENTITIES records, since each one lives in the
        // pool. Without the break, a list linked back onto itself would keep this loop running
        // forever.
        if (records.size() > MAX_ENTITIES) {
            ADD_FAILURE() << "list " << kind << " has a cycle";
            break;
        }
    }
    return records;
}

TEST(EntityPool, AllocationTakesFreshRecordsInOrderAndPushesAtTheHead)
{
    game_block_t block;
    game_state_t* state = block.state();
    entity_t* a = allocate_entity(state, ENTITY_HEART);
    entity_t* b = allocate_entity(state, ENTITY_HEART);
    entity_t* w = allocate_entity(state, ENTITY_WALKER);
    EXPECT_EQ(a, &state->entities[0]);
    EXPECT_EQ(b, &state->entities[1]);
    EXPECT_EQ(w, &state->entities[2]);
    EXPECT_EQ(state->entity_count, 3u);
    // Each allocation is pushed at the head, so a list reads newest first: b, then a.
    EXPECT_EQ(list_of(state, ENTITY_HEART), (std::vector<entity_t*>{b, a}));
    EXPECT_EQ(list_of(state, ENTITY_WALKER), (std::vector<entity_t*>{w}));
    EXPECT_EQ(state->entity_lists[ENTITY_NONE], nullptr);
}

TEST(EntityPool, ReleasedRecordIsHandedOutAgainZeroed)
{
    game_block_t block;
    game_state_t* state = block.state();
    entity_t* heart = allocate_entity(state, ENTITY_HEART);
    entity_t* other = allocate_entity(state, ENTITY_HEART);
    heart->position = vec2_t{3.5f, 7.0f};
    heart->size = vec2_t{0.4f, 0.4f};
    // Leaves a non-null bucket link behind, so that the byte comparison at the end shows it being
    // cleared along with the position and size.
    heart->bucket_next = other;
    release_entity(state, heart);
    EXPECT_EQ(heart->type, (u32)ENTITY_NONE);
    EXPECT_EQ(state->entity_lists[ENTITY_NONE], heart);
    EXPECT_EQ(list_of(state, ENTITY_HEART), (std::vector<entity_t*>{other}));

    // A different kind is asked for on purpose: one free list serves all kinds, so a former heart
    // can come back as a walker.
    entity_t* walker = allocate_entity(state, ENTITY_WALKER);
    EXPECT_EQ(walker, heart);
    // Reuse takes no fresh record, so the count is the same 2 as before the release.
    EXPECT_EQ(state->entity_count, 2u);
    EXPECT_EQ(state->entity_lists[ENTITY_NONE], nullptr);
    entity_t zero;
    // memcmp looks at every byte, padding included, so the reference record is cleared with
    // memset. The type is its only non-zero field: the walker is alone in its list, so both of its
    // list links must be null as well.
    memset(&zero, 0, sizeof(zero));
    zero.type = ENTITY_WALKER;
    EXPECT_EQ(memcmp(walker, &zero, sizeof(zero)), 0) << "a reused record must come back zeroed";
}

TEST(EntityPool, FreeListIsLastInFirstOut)
{
    game_block_t block;
    game_state_t* state = block.state();
    entity_t* records[3];
    for (entity_t*& r : records) {
        r = allocate_entity(state, ENTITY_WALKER);
    }
    release_entity(state, records[0]);
    release_entity(state, records[2]);
    // Record 0 was released first and record 2 after it, so record 2 is at the head and is the
    // next to be handed out.
    EXPECT_EQ(list_of(state, ENTITY_NONE), (std::vector<entity_t*>{records[2], records[0]}));
    EXPECT_EQ(allocate_entity(state, ENTITY_HEART), records[2]);
    EXPECT_EQ(state->entity_lists[ENTITY_NONE], records[0]);
    EXPECT_EQ(records[0]->list_prev, nullptr) << "the new head of the free list has no previous";
    EXPECT_EQ(allocate_entity(state, ENTITY_HEART), records[0]);
    // Both freed records are in use again, so this allocation has to take the first untouched
    // record, index 3.
    EXPECT_EQ(allocate_entity(state, ENTITY_HEART), &state->entities[3]);
}

TEST(EntityPool, ReleaseFromTheMiddleAndFromTheHeadRelinksTheList)
{
    game_block_t block;
    game_state_t* state = block.state();
    entity_t* first = allocate_entity(state, ENTITY_WALKER);
    entity_t* middle = allocate_entity(state, ENTITY_WALKER);
    entity_t* last = allocate_entity(state, ENTITY_WALKER);
    // The list reads last, middle, first.
    release_entity(state, middle);
    EXPECT_EQ(list_of(state, ENTITY_WALKER), (std::vector<entity_t*>{last, first}));
    EXPECT_EQ(last->list_next, first);
    EXPECT_EQ(first->list_prev, last);

    // Releasing the head has no previous record to relink: the list's head pointer itself must
    // move on to `first`, whose back link becomes null.
    release_entity(state, last);
    EXPECT_EQ(state->entity_lists[ENTITY_WALKER], first);
    EXPECT_EQ(first->list_prev, nullptr);
    EXPECT_EQ(list_of(state, ENTITY_NONE), (std::vector<entity_t*>{last, middle}));

    release_entity(state, first);
    EXPECT_EQ(state->entity_lists[ENTITY_WALKER], nullptr);
    EXPECT_EQ(list_of(state, ENTITY_NONE).size(), 3u);
}

TEST(EntityPool, FullPoolReusesFreedRecordsAndOtherwiseEndsTheProgram)
{
    game_block_t block;
    game_state_t* state = block.state();
    for (u32 i = 0; i < MAX_ENTITIES; ++i) {
        allocate_entity(state, ENTITY_HEART);
    }
    EXPECT_EQ(state->entity_count, MAX_ENTITIES);
    entity_t* freed = &state->entities[100];
    release_entity(state, freed);
    // The freed record is found although the count has already reached the limit. This also
    // empties the free list again, so the allocation below finds neither a freed nor a fresh
    // record. EXPECT_EXIT runs it in a child process, so the exit does not end the test run.
    EXPECT_EQ(allocate_entity(state, ENTITY_WALKER), freed);

    // The message goes to standard output; send that to the checked stream.
    EXPECT_EXIT(
        {
            dup2(STDERR_FILENO, STDOUT_FILENO);
            allocate_entity(state, ENTITY_HEART);
        },
        testing::ExitedWithCode(1), "^Out of objects\n$");
}

TEST(EntityPool, PositionAccessorsByKind)
{
    entity_t e;
    memset(&e, 0, sizeof(e));
    const u32 used[] = {ENTITY_PLAYER, ENTITY_HOOK, ENTITY_HEART, ENTITY_WALKER, ENTITY_CAMERA};
    for (u32 kind : used) {
        e.type = kind;
        EXPECT_EQ(entity_position(&e), &e.position) << kind;
        EXPECT_EQ(entity_prev_position(&e), &e.prev_position) << kind;
    }
    // ENTITY_NONE is the type a released record carries, so a caller holding a pointer to such a
    // record gets null here and must check before dereferencing.
    const u32 unused[] = {ENTITY_NONE, 2u, 7u, 0xffffffffu};
    for (u32 kind : unused) {
        e.type = kind;
        EXPECT_EQ(entity_position(&e), nullptr) << kind;
        EXPECT_EQ(entity_prev_position(&e), nullptr) << kind;
    }
}

TEST(RowBuckets, BucketOfHeight)
{
    struct case_t {
        f32 y;
        i32 bucket;
    };
    // A bucket is 4 units high and the index is held within 0 to 63: 251.99 / 4 gives 62, 252 / 4
    // gives 63, and 300 / 4 = 75 is cut to 63. The value 1.0e30 does not fit an i32, so the limit
    // must be applied before the conversion to an integer, which would otherwise be undefined.
    const case_t cases[] = {
        {0.0f, 0},     {nextafterf(4.0f, 0.0f), 0},
        {4.0f, 1},     {-0.5f, 0},
        {-1000.0f, 0}, {7.99f, 1},
        {8.0f, 2},     {251.99f, 62},
        {252.0f, 63},  {255.9f, 63},
        {300.0f, 63},  {1.0e30f, 63},
    };
    for (const case_t& c : cases) {
        EXPECT_EQ(row_bucket_of(c.y), c.bucket) << "y = " << c.y;
    }
}

TEST(RowBuckets, NeighbourhoodFirstBucket)
{
    struct case_t {
        f32 y;
        i32 first;
    };
    // The result is the bucket below the one holding y, kept within 0 to 61. For y = 8 the bucket
    // is 2 and the first is 1; for y = 255 the bucket is 63, but the first stops at 61, so that
    // first + 2 is still a valid bucket.
    const case_t cases[] = {
        {0.5f, 0},  {-3.0f, 0}, {3.99f, 0},   {4.0f, 0},    {8.0f, 1},
        {10.0f, 1}, {12.0f, 2}, {251.0f, 61}, {255.0f, 61}, {1000.0f, 61},
    };
    for (const case_t& c : cases) {
        EXPECT_EQ(row_neighbourhood_first(c.y), c.first) << "y = " << c.y;
    }
}

TEST(RowBuckets, ChainsRunFromTheHighestIndexAndSkipFreeRecords)
{
    game_block_t block;
    game_state_t* state = block.state();
    // At 4 units per bucket these heights fall into buckets 0, 1, 0, 1, 0 and 63.
    const f32 heights[] = {1.0f, 5.0f, 2.0f, 6.5f, 3.0f, 255.0f};
    entity_t* records[6];
    for (int i = 0; i < 6; ++i) {
        records[i] = allocate_entity(state, ENTITY_HEART);
        records[i]->position = vec2_t{2.0f, heights[i]};
    }
    release_entity(state, records[2]);
    // A never-used kind value is not in any bucket either.
    records[4]->type = 2;

    row_buckets_t buckets;
    // Filled with a non-zero pattern so that a head which build_row_buckets fails to write shows
    // up as a garbage pointer instead of passing for an empty bucket.
    memset(&buckets, 0xab, sizeof(buckets));
    build_row_buckets(state, &buckets);

    std::vector<entity_t*> chain0, chain1;
    for (entity_t* e = buckets.heads[0]; e; e = e->bucket_next) {
        chain0.push_back(e);
    }
    for (entity_t* e = buckets.heads[1]; e; e = e->bucket_next) {
        chain1.push_back(e);
    }
    // Records 2 and 4 also have heights in bucket 0, but one is free and the other has an unused
    // kind, which leaves record 0 alone.
    EXPECT_EQ(chain0, (std::vector<entity_t*>{records[0]}));
    // Within a bucket the higher pool index comes first: record 3 at 6.5, then record 1 at 5.0.
    // The order follows the index, not the height.
    EXPECT_EQ(chain1, (std::vector<entity_t*>{records[3], records[1]}));
    EXPECT_EQ(buckets.heads[63], records[5]);
    EXPECT_EQ(records[5]->bucket_next, nullptr);
    for (int b = 2; b < 63; ++b) {
        EXPECT_EQ(buckets.heads[b], nullptr) << "bucket " << b;
    }
}

} // namespace
