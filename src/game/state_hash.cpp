// The canonical state and frame hash (see state_hash.h). Every item starts
// with a tag byte so that a command, a play request and the state cannot
// run into one another.
#include "game/state_hash.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

namespace
{

// The sizes of the records hash_game_state walks, by layout: 64-bit pointers
// (x86-64, arm64); 32-bit pointers with 8-byte integers aligned to 4 (i386)
// or to 8 (the browser's wasm32).
constexpr size_t by_layout(size_t lp64, size_t ilp32_i386, size_t ilp32_wasm)
{
    if (sizeof(void*) == 8) {
        return lp64;
    }
    return alignof(u64) == 4 ? ilp32_i386 : ilp32_wasm;
}

#define HASHED_RECORD_SIZE(record, lp64, i386, wasm)                                               \
    static_assert(sizeof(record) == by_layout(lp64, i386, wasm),                                   \
                  #record " changed size: hash its new field in hash_game_state "                  \
                          "(game/state_hash.cpp), then write the record's new sizes "              \
                          "here")

HASHED_RECORD_SIZE(game_state_t, 3416448, 2498860, 2498864);
HASHED_RECORD_SIZE(entity_t, 104, 76, 76);
HASHED_RECORD_SIZE(player_fields_t, 40, 28, 28);
HASHED_RECORD_SIZE(hook_fields_t, 1, 1, 1);
HASHED_RECORD_SIZE(walker_fields_t, 8, 8, 8);
HASHED_RECORD_SIZE(camera_fields_t, 8, 4, 4);
HASHED_RECORD_SIZE(room_t, 520, 520, 520);
HASHED_RECORD_SIZE(memory_arena_t, 24, 20, 24);
HASHED_RECORD_SIZE(loaded_image_t, 16, 12, 12);
HASHED_RECORD_SIZE(loaded_sound_t, 16, 8, 8);

enum hash_tag_t : u8 {
    TAG_COMMAND = 0xC0,
    TAG_PLAY = 0xC1,
    TAG_STATE = 0xC2,
    TAG_TAIL_RECORD = 0xC3,
};

struct hasher_t {
    u64 value;
};

void put_u8(hasher_t* h, u8 byte)
{
    h->value ^= byte;
    h->value *= FNV_PRIME;
}

void put_u16(hasher_t* h, u16 v)
{
    put_u8(h, (u8)(v & 0xffu));
    put_u8(h, (u8)(v >> 8));
}

void put_u32(hasher_t* h, u32 v)
{
    for (i32 shift = 0; shift < 32; shift += 8) {
        put_u8(h, (u8)((v >> shift) & 0xffu));
    }
}

void put_u64(hasher_t* h, u64 v)
{
    put_u32(h, (u32)(v & 0xffffffffu));
    put_u32(h, (u32)(v >> 32));
}

void put_i32(hasher_t* h, i32 v)
{
    u32 bits;
    memcpy(&bits, &v, sizeof(bits));
    put_u32(h, bits);
}

void put_f32(hasher_t* h, f32 v)
{
    u32 bits;
    memcpy(&bits, &v, sizeof(bits));
    put_u32(h, bits);
}

void put_vec2(hasher_t* h, vec2_t v)
{
    put_f32(h, v.x);
    put_f32(h, v.y);
}

void put_color(hasher_t* h, color_t c)
{
    put_f32(h, c.r);
    put_f32(h, c.g);
    put_f32(h, c.b);
    put_f32(h, c.a);
}

void put_entity_ref(hasher_t* h, const game_state_t* state, const entity_t* entity)
{
    put_i32(h, pool_index_of(state, entity));
}

i32 image_slot_of(const game_state_t* state, const loaded_image_t* image)
{
    for (i32 slot = 0; slot < GAME_TEXTURE_COUNT; ++slot) {
        if (image == &state->images[slot]) {
            return slot;
        }
    }
    return -1;
}

void put_entity(hasher_t* h, const game_state_t* state, const entity_t* entity)
{
    put_u32(h, entity->type);
    put_vec2(h, entity->prev_position);
    put_vec2(h, entity->position);
    put_vec2(h, entity->velocity);
    put_vec2(h, entity->size);
    switch (entity->type) {
    case ENTITY_PLAYER: {
        const player_fields_t* p = &entity->player;
        put_u16(h, p->max_health);
        put_u16(h, p->health);
        put_f32(h, p->facing);
        put_i32(h, p->air_steps);
        put_u8(h, p->jump_sustain);
        put_u8(h, p->hanging);
        put_i32(h, p->hurt_timer);
        put_entity_ref(h, state, p->hook);
        put_i32(h, p->fall_steps);
        break;
    }
    case ENTITY_HOOK:
        put_u8(h, entity->hook.held);
        break;
    case ENTITY_HEART:
        break;
    case ENTITY_CAMERA:
        put_entity_ref(h, state, entity->camera.target);
        break;
    default:
        // Walkers, and free records, which keep what a released walker left
        // in the first two words of the kind fields (laid out alike on both builds).
        put_i32(h, entity->walker.hurt_timer);
        put_i32(h, entity->walker.health);
        break;
    }
    put_entity_ref(h, state, entity->list_next);
    put_entity_ref(h, state, entity->list_prev);
    put_entity_ref(h, state, entity->bucket_next);
}

const entity_t ZERO_RECORD = {};

bool is_zero_record(const entity_t* entity)
{
    return memcmp(entity, &ZERO_RECORD, sizeof(entity_t)) == 0;
}

// The pool's tail (3.4 MB) is checked every frame. Record by record, that
// check took about 95 % of a replay's time (a comparison call for each of
// 32,768 records), so whole blocks of records are checked at once: the
// block's 8-byte words ORed together into four independent sums, which
// keeps several loads in flight (2.2 times as fast here, 2.8 times under
// qemu-aarch64). A block that is not all zero is then looked at record by
// record, so the hash is the same.
constexpr u32 TAIL_BLOCK_RECORDS = 256;
static_assert(MAX_ENTITIES % TAIL_BLOCK_RECORDS == 0, "the pool is a whole number of blocks");
constexpr size_t TAIL_BLOCK_WORDS = TAIL_BLOCK_RECORDS * sizeof(entity_t) / sizeof(u64);
static_assert(TAIL_BLOCK_WORDS * sizeof(u64) == TAIL_BLOCK_RECORDS * sizeof(entity_t),
              "a block is a whole number of 8-byte words");
static_assert(TAIL_BLOCK_WORDS % 4 == 0, "is_zero_block takes four words at a time");

// True when the block of records from `first` on is all zero bytes.
bool is_zero_block(const entity_t* first)
{
    const u8* bytes = (const u8*)first;
    u64 seen[4] = {0, 0, 0, 0};
    for (size_t i = 0; i < TAIL_BLOCK_WORDS; i += 4) {
        for (size_t k = 0; k < 4; ++k) {
            u64 word;
            memcpy(&word, bytes + (i + k) * sizeof(u64), sizeof(word));
            seen[k] |= word;
        }
    }
    return (seen[0] | seen[1] | seen[2] | seen[3]) == 0;
}

} // namespace

i32 sound_record_of(const game_state_t* state, const loaded_sound_t* sound)
{
    if (sound == &state->sound_pickup_heart) {
        return SOUND_RECORD_PICKUP_HEART;
    }
    if (sound == &state->sound_jump) {
        return SOUND_RECORD_JUMP;
    }
    return SOUND_RECORD_OTHER;
}

const char* sound_record_name(i32 record)
{
    switch (record) {
    case SOUND_RECORD_PICKUP_HEART:
        return "pickup_heart";
    case SOUND_RECORD_JUMP:
        return "jump";
    default:
        return "other";
    }
}

i32 pool_index_of(const game_state_t* state, const entity_t* entity)
{
    // Compared as addresses, so that a stray pointer is reported, not followed.
    uintptr_t first = (uintptr_t)&state->entities[0];
    uintptr_t address = (uintptr_t)entity;
    if (entity == nullptr || address < first) {
        return -1;
    }
    uintptr_t offset = address - first;
    if (offset % sizeof(entity_t) != 0 || offset / sizeof(entity_t) >= MAX_ENTITIES) {
        return -1;
    }
    return (i32)(offset / sizeof(entity_t));
}

u64 hash_render_command(u64 hash, const game_state_t* state, const render_command_t* command)
{
    hasher_t h = {hash};
    put_u8(&h, TAG_COMMAND);
    put_u8(&h, command->type);
    switch (command->type) {
    case RENDER_CLEAR:
        put_color(&h, command->clear.color);
        break;
    case RENDER_FLUSH:
        break;
    case RENDER_UPLOAD_TEXTURE:
        put_i32(&h, image_slot_of(state, command->upload.image));
        put_i32(&h, command->upload.slot);
        break;
    case RENDER_LINE_STRIP:
    case RENDER_LINES:
        put_color(&h, command->lines.color);
        put_i32(&h, command->lines.count);
        if (command->lines.points) {
            for (i32 i = 0; i < 2 * command->lines.count; ++i) {
                put_f32(&h, command->lines.points[i]);
            }
        }
        break;
    case RENDER_ROPE:
        put_vec2(&h, command->rope.from);
        put_vec2(&h, command->rope.to);
        put_f32(&h, command->rope.thickness);
        put_color(&h, command->rope.color);
        break;
    case RENDER_SPRITE:
        for (i32 i = 0; i < 4; ++i) {
            put_vec2(&h, command->sprite.corners[i]);
        }
        put_i32(&h, command->sprite.slot);
        put_f32(&h, command->sprite.time);
        break;
    default:
        break;
    }
    return h.value;
}

u64 hash_play_request(u64 hash, const game_state_t* state, const loaded_sound_t* sound)
{
    hasher_t h = {hash};
    put_u8(&h, TAG_PLAY);
    put_i32(&h, sound_record_of(state, sound));
    return h.value;
}

u64 hash_game_state(u64 hash, const game_state_t* state)
{
    hasher_t h = {hash};
    put_u8(&h, TAG_STATE);
    put_u8(&h, state->is_initialized);
    put_u8(&h, state->reset_requested);
    put_f32(&h, state->view_center_x);
    put_f32(&h, state->view_center_y);
    put_f32(&h, state->view_scale_x);
    put_f32(&h, state->view_scale_y);
    // Assets by their shape: the pixels and samples come from the files.
    for (i32 slot = 0; slot < GAME_TEXTURE_COUNT; ++slot) {
        put_i32(&h, state->images[slot].width);
        put_i32(&h, state->images[slot].height);
        put_u8(&h, state->images[slot].pixels != nullptr ? 1 : 0);
    }
    const loaded_sound_t* sounds[2] = {&state->sound_pickup_heart, &state->sound_jump};
    for (const loaded_sound_t* sound : sounds) {
        put_u32(&h, sound->sample_count);
        put_u8(&h, sound->samples != nullptr ? 1 : 0);
    }
    // The record's size depends on the pointer width: it enters as a mark.
    const u64 used_is_state_size = ~0ull;
    put_u64(&h, state->arena.used == sizeof(game_state_t) ? used_is_state_size : state->arena.used);
    put_u64(&h, state->arena.size);
    put_i32(&h, state->arena.base == (const u8*)state ? 0 : -1);
    put_f32(&h, state->total_time);
    put_f32(&h, state->step_accumulator);
    put_f32(&h, state->interpolation);
    for (const room_t& room : state->rooms) {
        put_i32(&h, room.kind);
        put_i32(&h, room.index);
        for (i32 r = 0; r < ROOM_SIZE; ++r) {
            for (i32 c = 0; c < ROOM_SIZE; ++c) {
                put_u16(&h, (u16)room.tiles[r][c]);
            }
        }
    }
    put_entity_ref(&h, state, state->camera);
    put_i32(&h, state->mode);
    put_f32(&h, state->death_countdown);
    put_u32(&h, state->entity_count);
    u32 used = state->entity_count < MAX_ENTITIES ? state->entity_count : MAX_ENTITIES;
    for (u32 i = 0; i < used; ++i) {
        put_entity(&h, state, &state->entities[i]);
    }
    // Records never handed out are zero; one that is not enters with its index.
    for (u32 i = used; i < MAX_ENTITIES; ++i) {
        if (i % TAIL_BLOCK_RECORDS == 0 && is_zero_block(&state->entities[i])) {
            i += TAIL_BLOCK_RECORDS - 1;
            continue;
        }
        if (!is_zero_record(&state->entities[i])) {
            put_u8(&h, TAG_TAIL_RECORD);
            put_u32(&h, i);
            put_entity(&h, state, &state->entities[i]);
        }
    }
    for (u32 kind = 0; kind < ENTITY_TYPE_COUNT; ++kind) {
        put_entity_ref(&h, state, state->entity_lists[kind]);
    }
    return h.value;
}

void format_frame_line(char* out, size_t out_size, u32 frame_number, u32 steps, u32 command_count,
                       u64 frame_hash, const game_state_t* state)
{
    const u64 hash = hash_game_state(frame_hash, state);
    const entity_t* player = &state->entities[0];
    snprintf(out, out_size,
             "frame %u mode %d entities %u health %u x %.9g y %.9g steps %u commands %u hash "
             "%016llx\n",
             frame_number, state->mode, state->entity_count, (u32)player->player.health,
             (f64)player->position.x, (f64)player->position.y, steps, command_count,
             (unsigned long long)hash);
}
