// Walkers, hearts and damage: what takes hearts from the player (walker
// contacts, hard landings) and gives them back (heart pickups), the hook's
// hits on walkers, and the switch to the dead mode. Called by the frame's
// passes (game_frame.cpp) on the main thread: update_walker in the behaviour
// pass, check_fall_damage in the movement pass, player_contacts and
// hook_hits_walkers in the contact pass. Contact scans walk the frame's row
// buckets, which the caller owns and built before the first step.
#include "game/damage.h"

#include "api/vec2.h"
#include "game/collision.h"
#include "game/entity_pool.h"

#include <stdio.h>

constexpr i32 HURT_STEPS = 60;             // steps of invulnerability after a hit
constexpr f32 DEATH_SECONDS = 3.0f;        // seconds on the death screen
constexpr i32 HARD_FALL_STEPS = 20;        // a landing hurts only after more falling steps
constexpr f32 HARD_LANDING_SPEED = -19.0f; // tiles/s; a landing hurts only below it
constexpr f32 KNOCKBACK_SPEED = 20.0f;     // tiles/s, walker contact
constexpr f32 HOOK_BOUNCE_SPEED = 10.0f;   // tiles/s, hook off a walker
constexpr i32 NEIGHBOURHOOD_BUCKETS = 3;

void update_walker(game_state_t* state, entity_t* walker)
{
    (void)state;
    if (walker->walker.hurt_timer != 0) {
        walker->walker.hurt_timer -= 1;
    }
}

void lose_heart(game_state_t* state)
{
    player_fields_t* p = &state->entities[0].player;
    if (p->health == 0) {
        return;
    }
    p->health -= 1;
    if (p->health == 0) {
        state->mode = MODE_DEAD;
        state->death_countdown = DEATH_SECONDS;
    }
}

void check_fall_damage(game_state_t* state)
{
    entity_t* player = &state->entities[0];
    if (!is_on_ground(state, player)) {
        return;
    }
    if (player->player.fall_steps <= HARD_FALL_STEPS) {
        return;
    }
    if (player->velocity.y >= HARD_LANDING_SPEED) {
        return;
    }
    if (player->player.hurt_timer != 0) {
        return;
    }
    player->player.hurt_timer = HURT_STEPS;
    lose_heart(state);
}

void player_contacts(game_state_t* state, platform_api_t* services, const row_buckets_t* buckets)
{
    entity_t* player = &state->entities[0];
    player_fields_t* p = &player->player;
    i32 first = row_neighbourhood_first(player->position.y);
    for (i32 b = first; b < first + NEIGHBOURHOOD_BUCKETS; ++b) {
        for (entity_t* other = buckets->heads[b]; other; other = other->bucket_next) {
            if (other->type == ENTITY_HEART) {
                if (p->health < p->max_health && boxes_overlap(player, other)) {
                    release_entity(state, other); // keeps bucket_next: the walk goes on
                    services->play_sound(&state->sound_pickup_heart);
                    p->health += 1;
                }
            } else if (other->type == ENTITY_WALKER) {
                if (boxes_overlap(player, other) && p->hurt_timer == 0) {
                    lose_heart(state);
                    p->hurt_timer = HURT_STEPS;
                    // Knockback replaces the velocity, also (0, 0) on a zero
                    // distance; 20 * d / length, the product first.
                    player->velocity =
                        scaled_direction(other->position, player->position, KNOCKBACK_SPEED);
                }
            }
        }
    }
}

void hook_hits_walkers(game_state_t* state, const row_buckets_t* buckets)
{
    entity_t* hook = state->entities[0].player.hook;
    i32 first = row_neighbourhood_first(hook->position.y);
    for (i32 b = first; b < first + NEIGHBOURHOOD_BUCKETS; ++b) {
        for (entity_t* walker = buckets->heads[b]; walker; walker = walker->bucket_next) {
            if (walker->type != ENTITY_WALKER) {
                continue;
            }
            if (!boxes_overlap(hook, walker) || walker->walker.hurt_timer != 0) {
                continue;
            }
            walker->walker.hurt_timer = HURT_STEPS;
            // The unit vector first, then 10 times it: this order, unlike the
            // knockback's, is the one the printed line and the bounce hold.
            vec2_t u = scaled_direction(walker->position, hook->position, 1.0f);
            printf("%.2f, %.2f\n", (double)u.x, (double)u.y);
            hook->velocity = vec2_t{HOOK_BOUNCE_SPEED * u.x, HOOK_BOUNCE_SPEED * u.y};
            if (walker->walker.health != 0) {
                walker->walker.health -= 1;
                if (walker->walker.health == 0) {
                    release_entity(state, walker);
                }
            }
        }
    }
}
