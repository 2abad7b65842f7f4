// The player's box and its hook within one fixed step: gravity, jumping,
// running, hanging from ledges, throwing the hook, pulling towards it, reeling
// it in and picking it up. Called by the frame's passes (game_frame.cpp) on the
// main thread: update_player and update_hook in the behaviour pass, grab_ledge
// and carry_hook in the contact pass. All work on entities[0] (the player) and
// its hook (entities[1]) inside the state; nothing is allocated. All arithmetic
// is float32 and must stay bit-identical on both builds.
#include "game/player.h"

#include "api/vec2.h"
#include "game/collision.h"
#include "game/level.h"

#include <math.h>

constexpr f32 GRAVITY_LIGHT = 0.98100007f;   // tiles/s per step: rising with z held, and the hook
constexpr f32 GRAVITY_FULL = 1.4715002f;     // tiles/s per step
constexpr i32 JUMP_GRACE_STEPS = 4;          // airborne steps in which a jump is still granted
constexpr i32 SUSTAIN_LAST_STEP = 3;         // sustain stays armed while air_steps <= this
constexpr f32 JUMP_SPEED = 10.0f;            // tiles/s
constexpr f32 RUN_ACCELERATION = 1.5f;       // tiles/s per step
constexpr f32 BRAKE_FACTOR = 0.6f;           // per step, with no direction held
constexpr f32 MAX_SPEED_X = 10.0f;           // tiles/s, either way
constexpr f32 MIN_SPEED_Y = -20.0f;          // tiles/s
constexpr f32 MAX_SPEED_Y = 40.0f;           // tiles/s
constexpr f32 THROW_SPEED = 10.0f;           // tiles/s, sideways
constexpr f32 THROW_UP_SIDE_FACTOR = 0.3f;   // of THROW_SPEED, when aimed up
constexpr f32 THROW_UP_SPEED = 20.0f;        // tiles/s
constexpr f32 THROW_DOWN_SPEED = -15.0f;     // tiles/s, aimed down in the air
constexpr f32 THROW_FORWARD_LIFT = 15.0f;    // tiles/s, plain throw
constexpr f32 THROW_INHERIT_DIVISOR = 10.0f; // the hook takes a tenth of the player's velocity
constexpr f32 ROPE_ACCELERATION = 2.0f;      // tiles/s per step, pull and reel
constexpr f32 HOOK_REST_BRAKE = 0.3f;        // per step, hook resting on a surface
constexpr f32 LEDGE_SIDE_TOLERANCE = 0.02f;  // tiles between box side and tile side
constexpr f32 LEDGE_TOP_TOLERANCE = 0.3f;    // tiles between box top and ledge top
constexpr f32 LEDGE_HANG_FACTOR = 1.001f;    // of the box height, below the ledge top

static bool held(const game_input_t* input, i32 button)
{
    return button_held(input->buttons[button]);
}

static bool pressed(const game_input_t* input, i32 button)
{
    return button_pressed(input->buttons[button]);
}

static f32 clamp(f32 value, f32 low, f32 high)
{
    if (value < low) {
        return low;
    }
    if (value > high) {
        return high;
    }
    return value;
}

// Adds ROPE_ACCELERATION to `mover`'s velocity, pointing from `mover` to `anchor`.
static void accelerate_towards(entity_t* mover, const entity_t* anchor)
{
    const vec2_t away = scaled_direction(anchor->position, mover->position, ROPE_ACCELERATION);
    mover->velocity.x -= away.x;
    mover->velocity.y -= away.y;
}

static void throw_hook(entity_t* player, entity_t* hook, const game_input_t* input, bool on_ground)
{
    f32 facing = player->player.facing;
    f32 ax;
    f32 ay;
    if (held(input, BUTTON_UP)) {
        ax = facing * THROW_SPEED * THROW_UP_SIDE_FACTOR;
        ay = THROW_UP_SPEED;
    } else if (held(input, BUTTON_DOWN) && on_ground) {
        ax = 0.0f;
        ay = 0.0f;
    } else if (held(input, BUTTON_DOWN)) {
        ax = facing * THROW_SPEED;
        ay = THROW_DOWN_SPEED;
    } else {
        ax = facing * THROW_SPEED;
        ay = THROW_FORWARD_LIFT;
    }
    hook->velocity.x = ax + player->velocity.x / THROW_INHERIT_DIVISOR;
    hook->velocity.y = player->velocity.y / THROW_INHERIT_DIVISOR + ay;
    hook->hook.held = 0;
}

// The last part of the player's update: throw, pick up, pull or reel.
static void use_hook(game_state_t* state, entity_t* player, const game_input_t* input,
                     bool on_ground)
{
    entity_t* hook = player->player.hook;
    bool x_held = held(input, BUTTON_X);
    if (hook->hook.held) {
        if (pressed(input, BUTTON_X)) {
            throw_hook(player, hook, input, on_ground);
        }
        return;
    }
    bool overlap = boxes_overlap(player, hook);
    bool pick_up = false;
    bool pull = false;
    bool reel = false;
    if (held(input, BUTTON_S)) {
        pick_up = overlap;
        pull = !overlap && x_held;
        reel = !overlap && !x_held;
    } else if (x_held) {
        pick_up = pressed(input, BUTTON_X) && held(input, BUTTON_DOWN) && overlap;
        pull = !pick_up;
    }
    if (pick_up) {
        hook->hook.held = 1; // carry_hook puts it in place later in this step
    } else if (pull) {
        if (is_on_ground(state, hook)) {
            accelerate_towards(player, hook);
        }
    } else if (reel) {
        accelerate_towards(hook, player);
    }
}

void update_player(game_state_t* state, const game_input_t* input, platform_api_t* services)
{
    entity_t* player = &state->entities[0];
    player_fields_t* p = &player->player;

    if (p->hurt_timer != 0) {
        p->hurt_timer -= 1;
    }

    bool z_held = held(input, BUTTON_Z);
    bool z_pressed = pressed(input, BUTTON_Z);
    if (z_held && player->velocity.y >= 0.0f) {
        player->velocity.y -= GRAVITY_LIGHT;
    } else {
        player->velocity.y -= GRAVITY_FULL;
    }

    bool on_ground = is_on_ground(state, player);

    bool jump_allowed;
    if (on_ground || p->hanging) {
        p->air_steps = 0;
        p->fall_steps = 0;
        jump_allowed = true;
    } else {
        p->air_steps += 1;
        if (player->velocity.y < 0.0f) {
            p->fall_steps += 1;
        }
        jump_allowed = p->air_steps <= JUMP_GRACE_STEPS;
    }

    if (jump_allowed && z_pressed) {
        if (p->hanging && held(input, BUTTON_DOWN)) {
            p->jump_sustain = 0; // drop from the ledge
            p->hanging = 0;
        } else {
            player->velocity.y = JUMP_SPEED;
            services->play_sound(&state->sound_jump);
            p->jump_sustain = 1;
            p->hanging = 0;
        }
    }

    if (!z_held) {
        p->jump_sustain = 0;
    } else if (p->jump_sustain && !z_pressed) {
        player->velocity.y = JUMP_SPEED;
        p->jump_sustain = p->air_steps <= SUSTAIN_LAST_STEP;
    }

    if (p->hanging) {
        player->velocity.x = 0.0f;
        player->velocity.y = 0.0f;
    } else if (held(input, BUTTON_LEFT)) {
        p->facing = -1.0f;
        player->velocity.x -= RUN_ACCELERATION;
        if (held(input, BUTTON_RIGHT)) {
            p->facing = 1.0f;
            player->velocity.x += RUN_ACCELERATION;
        }
    } else if (held(input, BUTTON_RIGHT)) {
        p->facing = 1.0f;
        player->velocity.x += RUN_ACCELERATION;
    } else if (!(held(input, BUTTON_X) && !p->hook->hook.held)) {
        player->velocity.x *= BRAKE_FACTOR; // no braking while swinging on the rope
    }

    player->velocity.x = clamp(player->velocity.x, -MAX_SPEED_X, MAX_SPEED_X);
    player->velocity.y = clamp(player->velocity.y, MIN_SPEED_Y, MAX_SPEED_Y);

    use_hook(state, player, input, on_ground);
}

void update_hook(game_state_t* state, const game_input_t* input)
{
    entity_t* hook = state->entities[0].player.hook;
    if (hook->hook.held) {
        return;
    }
    hook->velocity.y -= GRAVITY_LIGHT;
    if (is_on_ground(state, hook) && !held(input, BUTTON_S)) {
        hook->velocity.x *= HOOK_REST_BRAKE;
    }
}

// Column c at tile row `row` is a ledge: a solid tile with open space (or the
// sky above the top room) over it.
static bool is_ledge(const game_state_t* state, i32 row, i32 column)
{
    if (column < 0 || column >= WORLD_COLUMNS) {
        return false;
    }
    if (world_tile(state, row, column) != 1) {
        return false; // also every row below 0 or above the top room
    }
    return row + 1 >= WORLD_ROWS || world_tile(state, row + 1, column) == 0;
}

// The first of the columns beside `edge` whose ledge side lies within the
// tolerance; `side_offset` is 0 for a tile's left side, 1 for its right side.
static bool finds_ledge(const game_state_t* state, i32 row, f32 top, f32 edge, i32 side_offset)
{
    i32 column = (i32)floorf(edge);
    for (i32 c = column - 1; c <= column + 1; ++c) {
        if (is_ledge(state, row, c) &&
            fabsf((f32)(c + side_offset) - edge) < LEDGE_SIDE_TOLERANCE &&
            fabsf((f32)(row + 1) - top) < LEDGE_TOP_TOLERANCE) {
            return true;
        }
    }
    return false;
}

void grab_ledge(game_state_t* state, const game_input_t* input)
{
    entity_t* player = &state->entities[0];
    if (held(input, BUTTON_X)) {
        player->player.hanging = 0; // the rope key lets go of a ledge
        return;
    }
    f32 height = player->size.y;
    f32 half_width = player->size.x / 2.0f;
    f32 top = player->position.y + height;
    i32 previous_row = (i32)floorf(player->prev_position.y + height);
    i32 row = (i32)floorf(top);
    if (previous_row == row || player->velocity.y >= 0.0f) {
        return; // a grab needs a fall whose top edge enters a new tile row
    }
    bool grabbed = false;
    if (player->velocity.x >= 0.0f) {
        grabbed = finds_ledge(state, row, top, player->position.x + half_width, 0);
    }
    if (!grabbed && player->velocity.x <= 0.0f) {
        grabbed = finds_ledge(state, row, top, player->position.x - half_width, 1);
    }
    if (grabbed) {
        player->player.hanging = 1;
        player->position.y = (f32)(row + 1) - LEDGE_HANG_FACTOR * height;
    }
}

void carry_hook(game_state_t* state)
{
    entity_t* player = &state->entities[0];
    entity_t* hook = player->player.hook;
    if (!hook->hook.held) {
        return;
    }
    hook->velocity = vec2_t{0.0f, 0.0f};
    hook->position.x = player->position.x;
    hook->position.y = player->position.y + (player->size.y - hook->size.y) * 0.5f;
}
