// The world's invariant checker (harness/game_invariants.h) against states broken
// on purpose: the fuzz target and the long runs are only as good as the
// faults it can see. Each case starts from a real world (one frame of the
// game on a zeroed block), breaks one thing, and expects the checker to say
// so; the unbroken world must pass.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "api/game.h"
#include "game/entity_pool.h"
#include "harness/game_driver.h"
#include "harness/game_invariants.h"
#include "harness/service_tables.h"

namespace
{

// Runs the game for one frame on a zeroed block before each test, then passes the state to
// check_game_invariants, which must return nullptr for a sound world and anything else for a
// broken one. BREAKAGES holds small edits of that state, and its test restores a saved copy before
// each edit, so no fault leaks into the next. Another test dirties one unused record and counts
// the slices of the pool's tail that notice it.
struct world_fixture : ::testing::Test {
    void* memory = nullptr;
    game_state_t* state = nullptr;

    void SetUp() override
    {
        memory = calloc(1, GAME_MEMORY_SIZE);
        ASSERT_NE(memory, nullptr);
        state = (game_state_t*)memory;
        game_input_t input;
        memset(&input, 0, sizeof(input));
        platform_api_t services = counting_services();
        game_update_and_render(memory, GAME_MEMORY_SIZE, (f64)STEP_SECONDS, &input, &services);
        // The table's lambdas follow list heads and second records without null checks, so a
        // nearly empty level stops here: a fatal failure in SetUp skips the test body.
        ASSERT_GT(state->entity_count, 10u) << "the level should have hearts and walkers";
    }

    void TearDown() override
    {
        free(memory);
    }

    entity_t* first_of(u32 kind)
    {
        return state->entity_lists[kind];
    }
};

TEST_F(world_fixture, AFreshWorldAndOneWithFreedRecordsPass)
{
    // ~0u is no slice number (those run from 0 to TAIL_SLICES - 1); it must cover the whole tail,
    // since breakages at both ends of it are checked this way.
    EXPECT_EQ(check_game_invariants(state, ~0u), nullptr);
    release_entity(state, first_of(ENTITY_HEART));
    release_entity(state, first_of(ENTITY_WALKER));
    EXPECT_EQ(check_game_invariants(state, ~0u), nullptr);
}

struct breakage_t {
    const char* name;
    void (*breaks)(game_state_t* state);
};

const breakage_t BREAKAGES[] = {
    {"entity_count past the pool", [](game_state_t* s) { s->entity_count = MAX_ENTITIES + 1; }},
    {"a list_prev that does not point back",
     [](game_state_t* s) { s->entity_lists[ENTITY_HEART]->list_next->list_prev = nullptr; }},
    {"a head with a list_prev",
     [](game_state_t* s) { s->entity_lists[ENTITY_WALKER]->list_prev = &s->entities[0]; }},
    {"a record of another kind on a list",
     [](game_state_t* s) { s->entity_lists[ENTITY_HEART]->type = ENTITY_WALKER; }},
    {"a record on no list",
     [](game_state_t* s) {
         // The new head's list_prev is repaired, so the list itself stays sound and the lost heart
         // is the fault left to find.
         entity_t* heart = s->entity_lists[ENTITY_HEART];
         s->entity_lists[ENTITY_HEART] = heart->list_next;
         heart->list_next->list_prev = nullptr;
     }},
    {"a cycle",
     [](game_state_t* s) {
         // The second walker points back to the first, so a walk that waits for a null link would
         // never end.
         entity_t* head = s->entity_lists[ENTITY_WALKER];
         head->list_next->list_next = head;
     }},
    {"a link past entity_count",
     [](game_state_t* s) {
         s->entity_lists[ENTITY_HEART]->list_next = &s->entities[s->entity_count];
     }},
    {"a record in the unused kind's list",
     [](game_state_t* s) {
         // Moves a heart with its links and type all in agreement, leaving the use of kind 2 as
         // the fault.
         entity_t* heart = s->entity_lists[ENTITY_HEART];
         s->entity_lists[ENTITY_HEART] = heart->list_next;
         heart->list_next->list_prev = nullptr;
         heart->list_next = nullptr;
         heart->type = 2;
         s->entity_lists[2] = heart;
     }},
    {"a NaN position",
     [](game_state_t* s) {
         s->entity_lists[ENTITY_WALKER]->position.x = std::numeric_limits<f32>::quiet_NaN();
     }},
    {"an infinite velocity",
     [](game_state_t* s) { s->entities[0].velocity.y = std::numeric_limits<f32>::infinity(); }},
    {"a dirty record just past entity_count",
     [](game_state_t* s) { s->entities[s->entity_count].size.x = 1.0f; }},
    {"a dirty record at the end of the pool",
     [](game_state_t* s) { s->entities[MAX_ENTITIES - 1].bucket_next = &s->entities[0]; }},
    {"the hook record released",
     [](game_state_t* s) {
         // Type and list change together, so record 1 agrees with the list it now heads and the
         // missing hook is what must be reported.
         s->entity_lists[ENTITY_HOOK] = nullptr;
         s->entities[1].type = ENTITY_NONE;
         s->entities[1].list_next = s->entity_lists[ENTITY_NONE];
         s->entity_lists[ENTITY_NONE] = &s->entities[1];
     }},
    {"a camera pointer outside the pool",
     [](game_state_t* s) { s->camera = (entity_t*)((u8*)s->camera + 4); }},
};

TEST_F(world_fixture, EachBreakageIsReported)
{
    const size_t size = sizeof(game_state_t);
    void* pristine = malloc(size);
    ASSERT_NE(pristine, nullptr);
    // The state holds pointers into its own block (list heads, links, camera), so the copy is
    // written back to the same address and is never checked where it lies.
    memcpy(pristine, state, size);
    for (const breakage_t& breakage : BREAKAGES) {
        memcpy(state, pristine, size);
        breakage.breaks(state);
        EXPECT_NE(check_game_invariants(state, ~0u), nullptr) << breakage.name;
    }
    free(pristine);
}

TEST_F(world_fixture, TheTailSlicesCoverThePoolBetweenThem)
{
    // A dirty record far past entity_count is seen by exactly one slice.
    state->entities[MAX_ENTITIES / 2 + 3].type = ENTITY_HEART;
    u32 reporting = 0;
    for (u32 slice = 0; slice < TAIL_SLICES; ++slice) {
        // Adds 1 for a slice that reports: a total of 0 would mean a gap between slices, 2 an
        // overlap.
        reporting += check_game_invariants(state, slice) != nullptr;
    }
    EXPECT_EQ(reporting, 1u);
}

} // namespace
