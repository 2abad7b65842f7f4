// The asset loaders (see loaders.h). Images go through stb_image (PNG only,
// compiled in png_decoder.cpp); sounds through the WAV reader, whose whole
// block is kept and used in place: the samples start right after its header.
#include "assets/loaders.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <stb/stb_image.h>

#include "assets/loadwav.h"
#include "assets/png_decoder.h"
#include "files/utf8_names.h"

u8* generate_substitute_image(void)
{
    constexpr i32 size = SUBSTITUTE_IMAGE_SIZE;
    constexpr f32 pixel_step = 0.015625f; // 1/64: texture coordinate per pixel
    constexpr f32 sqrt_2 = 1.4142135f;    // the largest distance, corner to corner
    u8* pixels = (u8*)malloc(size_t(size) * size_t(size) * 4);
    if (pixels == nullptr) {
        fputs("Out of memory for the substitute image\n", stderr);
        exit(1);
    }
    for (i32 r = 0; r < size; ++r) {
        for (i32 c = 0; c < size; ++c) {
            f32 u = f32(c) * pixel_step;
            f32 v = f32(r) * pixel_step;
            f32 k = f32(4 * (r ^ c));
            // The blue term takes both parts from the row: a band weighted
            // by the row alone, as the pattern has always looked.
            f32 red = sqrtf(u * u + v * v) * k / sqrt_2;
            f32 green = sqrtf((1.0f - u) * (1.0f - u) + v * v) * k / sqrt_2;
            f32 blue = sqrtf((1.0f - v) * (1.0f - v) + v * v) * k / sqrt_2;
            u8* pixel = pixels + (size_t(r) * size_t(size) + size_t(c)) * 4;
            pixel[0] = u8(i32(red));
            pixel[1] = u8(i32(green));
            pixel[2] = u8(i32(blue));
            pixel[3] = 255;
        }
    }
    return pixels;
}

loaded_image_t load_image(const char* path)
{
    i32 width = 0;
    i32 height = 0;
    u8* pixels = png_decode_file(path, &width, &height);
    if (pixels != nullptr) {
        return loaded_image_t{width, height, pixels};
    }
    fprintf(stderr, "Failed to load image: '%s'\n", path);
    fprintf(stderr, "   reason: %s\n", stbi_failure_reason());
    return loaded_image_t{SUBSTITUTE_IMAGE_SIZE, SUBSTITUTE_IMAGE_SIZE,
                          generate_substitute_image()};
}

loaded_sound_t load_sound(const char* path)
{
    FILE* file = utf8_fopen(path, "rb");
    if (file != nullptr) {
        wav_header_t* wav = wav_load(file);
        fclose(file);
        if (wav != nullptr) {
            return loaded_sound_t{wav->subchunk2_size / 2, (i16*)((u8*)wav + WAV_HEADER_SIZE)};
        }
    }
    fprintf(stderr, "Failed to load audio: '%s'\n", path);
    return loaded_sound_t{0, nullptr};
}

void release_image(loaded_image_t* image)
{
    free(image->pixels);
    *image = loaded_image_t{};
}

void release_sound(loaded_sound_t* sound)
{
    // The samples follow the file's header in the one block wav_load read.
    if (sound->samples != nullptr) {
        free((u8*)sound->samples - WAV_HEADER_SIZE);
    }
    *sound = loaded_sound_t{};
}
