// The start-up lines of the type sizes (see type_sizes.h).
#include "api/type_sizes.h"

#include <stdio.h>

#include "api/types.h"

void print_type_sizes(void)
{
    printf("u8 :%d\n", int(sizeof(u8)));
    printf("u16 :%d\n", int(sizeof(u16)));
    printf("u32 :%d\n", int(sizeof(u32)));
    printf("u64 :%d\n", int(sizeof(u64)));
    printf("i8 :%d\n", int(sizeof(i8)));
    printf("i16 :%d\n", int(sizeof(i16)));
    printf("i32 :%d\n", int(sizeof(i32)));
    printf("i64 :%d\n", int(sizeof(i64)));
}
