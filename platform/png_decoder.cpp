// The PNG decoder: stb_image compiled here, PNG only, with a cap on the
// picture's size so that a corrupt or hostile header cannot ask for gigabytes.
// loaders.cpp calls stbi_load and stbi_failure_reason (main thread only: the
// failure reason is one shared string). A picture over the cap fails like any
// other bad file, with the reason "too large".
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
