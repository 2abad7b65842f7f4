// The check that the image loader makes before it hands a file to the PNG
// decoder (png_decoder.cpp). Main thread only, like the decoder.
#pragma once

#include "api/types.h"

// False when a chunk of the PNG at `path` claims to run past the end of the
// file; the decoder's failure reason is then "outofdata", as when it runs out
// of data itself. True for anything else, a file that cannot be opened or is
// not a PNG included: the decoder reports those.
bool png_chunks_fit_file(const char* path);
