// The hearts row, the title and death screens and the frame's closing flush.
// Called once per frame by the game's frame function on the main thread,
// after draw_world; submits zeroed commands one at a time.
#include "game/draw.h"

void draw_hud_and_screens(game_state_t* state, platform_api_t* services)
{
    (void)state;
    (void)services;
}
