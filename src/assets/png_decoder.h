// The PNG decoder as the image loader calls it (png_decoder.cpp): stb_image,
// PNG only, with its limits. Main thread only, like the decoder.
#pragma once

#include "api/types.h"

// Decodes the PNG at `path` as 8-bit RGBA pixels, top row first (stbi_load
// with four channels), into a block the caller owns (free it with free());
// null when the file cannot be opened or decoded, with the reason in
// stbi_failure_reason(), as stbi_load leaves it. Before decoding, a file
// whose chunk claims to run past the end of the file is refused with
// "outofdata" (the decoder would run out of data there anyway, but only after
// asking for the memory); a picture whose compressed data inflates to more
// than its header's size needs is refused with "output buffer limit".
u8* png_decode_file(const char* path, i32* width, i32* height);
