// The rules of the player's box and its hook within one fixed step.
// All operate on entities[0] (the player) and its hook (entities[1]).
#pragma once

#include "api/input.h"
#include "api/platform_api.h"
#include "game/game_state.h"

void update_player(game_state_t* state, const game_input_t* input,
                   platform_api_t* services);                     // behaviour pass
void update_hook(game_state_t* state, const game_input_t* input); // behaviour pass
void grab_ledge(game_state_t* state, const game_input_t* input);  // contact pass, first
void carry_hook(game_state_t* state);                             // contact pass, after grab_ledge
