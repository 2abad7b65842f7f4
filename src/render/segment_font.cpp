// The twelve-segment font: the segment and mask tables and the two drawing
// operations. Every stroke becomes one RENDER_ROPE command submitted at once
// through services->submit_commands, on the caller's (main) thread. No OpenGL,
// no SDL, no allocation; the commands are zeroed locals.
#include "render/segment_font.h"

// Segment ends on the 3x3 grid, x to the right, y up, (0, 0) bottom-left.
const u8 glyph_segments[16][4] = {
    {0, 2, 2, 2}, // 0: top bar
    {0, 2, 0, 1}, // 1: upper left side
    {2, 2, 2, 1}, // 2: upper right side
    {0, 1, 1, 1}, // 3: middle bar, left half
    {1, 1, 2, 1}, // 4: middle bar, right half
    {0, 1, 0, 0}, // 5: lower left side
    {2, 1, 2, 0}, // 6: lower right side
    {0, 0, 2, 0}, // 7: bottom bar
    {0, 2, 1, 1}, // 8: diagonal, top-left corner to centre
    {2, 2, 1, 1}, // 9: diagonal, top-right corner to centre
    {0, 0, 1, 1}, // 10: diagonal, bottom-left corner to centre
    {2, 0, 1, 1}, // 11: diagonal, bottom-right corner to centre
    {0, 0, 0, 0}, // 12: unused
    {0, 0, 0, 0}, // 13: unused
    {0, 0, 0, 0}, // 14: unused
    {0, 0, 0, 0}, // 15: unused
};

// One mask per character code, eight codes a row. Upper-case letters have no
// glyph of their own: draw_segment_text folds them to lower case.
const u16 glyph_masks[128] = {
    0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, // 0..7
    0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, // 8..15
    0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, // 16..23
    0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, // 24..31
    0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, // 32..39
    0x0000, 0x0000, 0x0fff, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, // 40..47
    0x00e7, 0x0044, 0x00bd, 0x00dd, 0x005e, 0x00db, 0x00fb, 0x0055, // 48..55
    0x00ff, 0x00df, 0x0099, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, // 56..63
    0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, // 64..71
    0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, // 72..79
    0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, // 80..87
    0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, // 88..95
    0x0000, 0x007f, 0x0aab, 0x00a3, 0x00fc, 0x00ab, 0x002b, 0x00f3, // 96..103
    0x007e, 0x0044, 0x00c4, 0x0a2a, 0x00a2, 0x0366, 0x0966, 0x00e7, // 104..111
    0x003f, 0x005f, 0x0a2b, 0x00db, 0x00aa, 0x00e6, 0x0622, 0x0c66, // 112..119
    0x0f00, 0x0700, 0x0681, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, // 120..127
};

constexpr f32 GRID_HALF = 0.5f; // grid step as a fraction of the glyph's width

void draw_segment_glyph(platform_api_t* services, u16 mask, f32 x, f32 y, f32 sx, f32 sy,
                        color_t color, f32 thickness)
{
    for (i32 i = 0; i < 16; ++i) {
        if ((mask & (1u << i)) == 0) {
            continue;
        }
        const u8* s = glyph_segments[i];
        render_command_t command = {};
        command.type = RENDER_ROPE;
        command.rope.from.x = (f32)s[0] * GRID_HALF * sx + x;
        command.rope.from.y = (f32)s[1] * GRID_HALF * sy * GLYPH_HEIGHT_FACTOR + y;
        command.rope.to.x = (f32)s[2] * GRID_HALF * sx + x;
        command.rope.to.y = (f32)s[3] * GRID_HALF * sy * GLYPH_HEIGHT_FACTOR + y;
        command.rope.thickness = thickness;
        command.rope.color = color;
        services->submit_commands(&command, 1);
    }
}

void draw_segment_text(platform_api_t* services, const char* text, f32 x, f32 y, f32 advance,
                       f32 sx, f32 sy, color_t color, f32 thickness)
{
    constexpr i32 CASE_OFFSET = 'a' - 'A'; // 32
    for (const char* p = text; *p != 0; ++p) {
        i32 code = (u8)*p;
        if (code >= 'A' && code <= 'Z') {
            code += CASE_OFFSET;
        }
        // Codes above 127 have no entry in the table: they only advance.
        u16 mask = code < 128 ? glyph_masks[code] : 0;
        draw_segment_glyph(services, mask, x, y, sx, sy, color, thickness);
        x += advance;
    }
}
