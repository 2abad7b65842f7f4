// See game_block.h.
#include "harness/game_block.h"

#include "assets/loaders.h"
#include "game/game_state.h"

#include <cstdlib>

void release_game_block(void* memory)
{
    game_state_t* game = (game_state_t*)memory;
    // The image and sound records lie inside the block, so their contents must be released before
    // free takes it.
    for (loaded_image_t& image : game->images) {
        release_image(&image);
    }
    release_sound(&game->sound_pickup_heart);
    release_sound(&game->sound_jump);
    free(memory);
}
