// tethrix-level-picture: writes the generated level as one PNG, for the docs
// and for checking a change to the generator by eye.
// Usage: tethrix-level-picture OUTPUT.png, in a directory that holds data/
// (docs/level.png is made from the source root). The level comes from the
// game's own generate_level; the pictures are read with the game's loader
// (a missing one is replaced by the loader's substitute, with its message).
// Exit status 0 when the file was written, 1 when it could not be, 2 on a
// wrong command line.
#include "tools/programs/level_picture/level_picture.h"

#include "assets/loaders.h"
#include "game/level.h"

#include <stdio.h>
#include <stdlib.h>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO_UNUSED
#include <stb/stb_image_write.h>

int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: tethrix-level-picture OUTPUT.png\n");
        return 2;
    }
    const char* output = argv[1];

    game_state_t* state = (game_state_t*)calloc(1, sizeof(game_state_t));
    u8* pixels = (u8*)malloc((size_t)LEVEL_PICTURE_WIDTH * LEVEL_PICTURE_HEIGHT * 4);
    if (!state || !pixels) {
        fprintf(stderr, "tethrix-level-picture: out of memory\n");
        free(state);
        free(pixels);
        return 1;
    }
    generate_level(state);

    level_pictures_t pictures;
    pictures.tile = load_image("data/tile_01.png");
    pictures.heart = load_image("data/heart.png");
    pictures.walker = load_image("data/walker.png");
    render_level_picture(state, &pictures, pixels);

    int written = stbi_write_png(output, LEVEL_PICTURE_WIDTH, LEVEL_PICTURE_HEIGHT, 4, pixels,
                                 LEVEL_PICTURE_WIDTH * 4);
    // A tool, unlike the game, gives back what it took before it returns.
    free(pictures.tile.pixels);
    free(pictures.heart.pixels);
    free(pictures.walker.pixels);
    free(pixels);
    free(state);
    if (!written) {
        fprintf(stderr, "tethrix-level-picture: could not write '%s'\n", output);
        return 1;
    }
    return 0;
}
