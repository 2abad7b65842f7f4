// Giving back a game memory block that the game ran on with the real asset
// loaders (assets/loaders.h): the pictures and sounds the game keeps in its
// state, then the block itself. For tools and benchmarks that run the game
// more than once in a process; the shells never give their block back.
#pragma once

// `memory` is a block from calloc with a game_state_t at its start.
void release_game_block(void* memory);
