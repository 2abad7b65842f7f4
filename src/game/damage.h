// Walkers, hearts and damage: what takes hearts from the player and gives
// them back, and the switch to the dead mode.
#pragma once

#include "api/platform_api.h"
#include "game/game_state.h"

void update_walker(game_state_t* state, entity_t* walker); // behaviour pass
void lose_heart(game_state_t* state);
void check_fall_damage(game_state_t* state); // movement pass, after the player's sweep
void player_contacts(game_state_t* state, platform_api_t* services,
                     const row_buckets_t* buckets); // contact pass, after carry_hook
void hook_hits_walkers(game_state_t* state, const row_buckets_t* buckets); // contact pass, hook
