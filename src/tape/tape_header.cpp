// See tape_header.h.
#include "tape/tape_header.h"

// Hands back fprintf's own count, so a stream error comes out negative.
int write_tape_first_line(FILE* out, const char* recorder)
{
    return fprintf(out, "%s, recorded by %s; replay it with: tethrix-replay FILE\n",
                   TAPE_FIRST_LINE_START, recorder);
}
