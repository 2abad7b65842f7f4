// The first lines every shell prints at start: the size in bytes of each of
// the program's fixed-width integer types, "u8 :1" to "i64 :8", on standard
// output. Main thread, once.
#pragma once

void print_type_sizes(void);
