// The PNG decoder: stb_image compiled here, PNG only, with a cap on the
// picture's size so that a corrupt or hostile header cannot ask for gigabytes.
// loaders.cpp calls stbi_load and stbi_failure_reason (main thread only: the
// failure reason is one shared string). A picture over the cap fails like any
// other bad file, with the reason "too large".
#include <assert.h>
#include <limits.h>
#include <math.h>
#include <stdarg.h>
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// stb_image 2.27 copies a zero-length IDAT chunk that comes before any
// picture data with memcpy into its not yet allocated data buffer, a null
// pointer: undefined behaviour (memcpy's arguments are declared non-null),
// which also entitles the compiler to drop the decoder's later "no IDAT"
// null check. The decoder's copies of nothing are skipped instead.
static void* png_copy(void* to, const void* from, size_t size)
{
    return size == 0 ? to : memcpy(to, from, size);
}
#define memcpy(to, from, size) png_copy(to, from, size)

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_MAX_DIMENSIONS 8192 // pixels, width or height

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wall"
#pragma GCC diagnostic ignored "-Wextra"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#include <stb/stb_image.h>
#pragma GCC diagnostic pop
#undef memcpy
