// See game_invariants.h. One pass over each list and one over the used part
// of the pool; the visit marks are a static array, so a check allocates
// nothing.
#include "harness/game_invariants.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{

// A failing check returns a pointer into this one buffer, and snprintf cuts a longer line to 255
// characters plus the terminator.
char message[256];
u8 visited[MAX_ENTITIES]; // which list each record was found on, + 1; 0 = none

// Takes unsigned values only, so formats must use %u; a call may leave trailing arguments that its
// format does not use.
const char* fail(const char* format, unsigned a, unsigned b = 0, unsigned c = 0)
{
    snprintf(message, sizeof(message), format, a, b, c);
    return message;
}

bool finite2(vec2_t v)
{
    return std::isfinite(v.x) && std::isfinite(v.y);
}

// The index of `entity` in the pool, or -1 when it points elsewhere or into
// the middle of a record.
i64 index_of(const game_state_t* state, const entity_t* entity)
{
    // Compared as integers, because ordering pointers from different objects has no defined
    // result. Null falls outside the pool and gives -1.
    uintptr_t base = (uintptr_t)&state->entities[0];
    uintptr_t at = (uintptr_t)entity;
    if (at < base || at >= base + sizeof(state->entities)) {
        return -1;
    }
    // An address 4 bytes into record 3 leaves a remainder of 4 and is refused rather than rounded
    // down to index 3.
    if ((at - base) % sizeof(entity_t) != 0) {
        return -1;
    }
    return i64((at - base) / sizeof(entity_t));
}

// Records first..end-1 all zero. Read as 32-bit words (a record is a whole
// number of them) in one loop: cheaper than a comparison per record, which
// matters at one check per frame.
const char* check_tail(const game_state_t* state, u32 first, u32 end)
{
    static_assert(sizeof(entity_t) % sizeof(u32) == 0, "records are whole words");
    // Also keeps the unsigned end - first below from wrapping when the caller's range is empty or
    // reversed.
    if (first >= end) {
        return nullptr;
    }
    const u32* words = (const u32*)&state->entities[first];
    size_t word_count = size_t(end - first) * (sizeof(entity_t) / sizeof(u32));
    // ORing keeps any set bit, so zero at the end proves every word zero. Only a failure pays for
    // the second loop, which finds the record to name.
    u32 any = 0;
    for (size_t w = 0; w < word_count; ++w) {
        any |= words[w];
    }
    if (any == 0) {
        return nullptr;
    }
    for (size_t w = 0; w < word_count; ++w) {
        if (words[w] != 0) {
            u32 index = first + u32(w / (sizeof(entity_t) / sizeof(u32)));
            return fail("record %u at or past entity_count %u is not zero", index,
                        state->entity_count);
        }
    }
    return nullptr;
}

} // namespace

const char* check_game_invariants(const game_state_t* state, u32 tail_slice)
{
    const u32 count = state->entity_count;
    const u32 unused_kind = 2; // the kind no record has
    // This must come first: count bounds the marks cleared and every index accepted below, and
    // records 0 and 1 are read next.
    if (count < 3 || count > MAX_ENTITIES) {
        return fail("entity_count %u outside 3..%u", count, MAX_ENTITIES);
    }
    if (state->entities[0].type != ENTITY_PLAYER || state->entities[1].type != ENTITY_HOOK) {
        return fail("records 0 and 1 are of kinds %u and %u, not the player and its hook",
                    state->entities[0].type, state->entities[1].type);
    }
    if (state->entities[0].player.hook != &state->entities[1]) {
        return fail("the player's hook is not record 1", 0);
    }
    i64 camera = index_of(state, state->camera);
    // The index is tested before the camera's type is read, so a stray pointer is reported and not
    // followed. An index of -1 prints as 4294967295.
    if (camera < 0 || u32(camera) >= count || state->camera->type != ENTITY_CAMERA) {
        return fail("the camera pointer is not a camera record of the pool (index %u)",
                    unsigned(camera));
    }

    // Marks from count on may be left over from an earlier call, but no index that high is looked
    // up below.
    memset(visited, 0, count);
    for (u32 kind = 0; kind < ENTITY_TYPE_COUNT; ++kind) {
        const entity_t* previous = nullptr;
        u32 length = 0;
        for (const entity_t* entity = state->entity_lists[kind]; entity != nullptr;
             entity = entity->list_next) {
            i64 index = index_of(state, entity);
            // Nothing is read through the pointer, list_next included, until it is known to be a
            // used record.
            if (index < 0 || u32(index) >= count) {
                return fail("list %u holds a record outside the used pool (index %u, count %u)",
                            kind, unsigned(index), count);
            }
            if (kind == unused_kind) {
                return fail("list %u is not empty: it holds record %u", kind, unsigned(index));
            }
            if (entity->type != kind) {
                return fail("record %u of kind %u is on list %u", unsigned(index), entity->type,
                            kind);
            }
            // For the head, previous is still null, so a head with a list_prev fails here too.
            if (entity->list_prev != previous) {
                return fail("record %u on list %u: list_prev does not point back (length %u)",
                            unsigned(index), kind, length);
            }
            // Together with the list_prev test this ends the walk on a cycle, so a list takes at
            // most count steps.
            if (visited[index] != 0) {
                return fail("record %u is met twice (lists %u and %u): a cycle or a shared link",
                            unsigned(index), visited[index] - 1u, kind);
            }
            // The + 1 keeps list 0 apart from the 0 that means not found.
            visited[index] = u8(kind + 1);
            previous = entity;
            length += 1;
        }
    }
    for (u32 i = 0; i < count; ++i) {
        const entity_t* entity = &state->entities[i];
        if (visited[i] == 0) {
            return fail("record %u of kind %u is on no list", i, entity->type);
        }
        // Free records still need a list, but their position and velocity are not looked at.
        if (entity->type != ENTITY_NONE &&
            (!finite2(entity->position) || !finite2(entity->velocity))) {
            return fail("record %u of kind %u has a position or velocity that is not finite", i,
                        entity->type);
        }
    }

    const u32 just_past = 64; // records
    // Clamped to the pool's end: a count of 53 gives 117, while a full pool gives an empty range.
    u32 near_end = count + just_past < MAX_ENTITIES ? count + just_past : MAX_ENTITIES;
    if (const char* problem = check_tail(state, count, near_end)) {
        return problem;
    }
    if (tail_slice == ~0u) {
        return check_tail(state, near_end, MAX_ENTITIES);
    }
    // With a count of 53, slice 0 covers records 0..1023 and is trimmed to start at 117. A slice
    // wholly below near_end becomes an empty range, which passes.
    u32 slice_first = (tail_slice % TAIL_SLICES) * TAIL_SLICE_RECORDS;
    u32 slice_end = slice_first + TAIL_SLICE_RECORDS;
    if (slice_first < near_end) {
        slice_first = near_end;
    }
    return check_tail(state, slice_first, slice_end);
}
