// Small helpers shared by the game's test suites: a zero-filled game memory
// block of the size the platform passes, and a tile map written by hand.
#pragma once

#include <cstdlib>

#include "api/game.h"
#include "game/game_state.h"

// The game memory block, zero-filled, freed with the test.
struct game_block_t {
    void* memory;

    game_block_t() : memory(calloc(1, GAME_MEMORY_SIZE))
    {}
    ~game_block_t()
    {
        free(memory);
    }
    game_block_t(const game_block_t&) = delete;
    game_block_t& operator=(const game_block_t&) = delete;

    game_state_t* state() const
    {
        return (game_state_t*)memory;
    }
};

// Sets world row `row`, column `column` of the tile map.
inline void set_tile(game_state_t* state, int row, int column, short value)
{
    state->rooms[row / ROOM_SIZE].tiles[row % ROOM_SIZE][column] = value;
}
