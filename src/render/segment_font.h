// The twelve-segment font: every glyph is up to twelve strokes on a 3x3 point
// grid, each stroke one RENDER_ROPE command submitted through the services
// table. No OpenGL here; the game calls it on the main thread.
#pragma once

#include "api/platform_api.h"
#include "api/types.h"

constexpr f32 GLYPH_HEIGHT_FACTOR = 2.5f; // a glyph spans sx wide and 2.5 * sy high

// 16 segments (x0, y0, x1, y1) on the grid {0,1,2}^2, y up; 12..15 are unused.
extern const u8 glyph_segments[16][4];
// One mask per character code 0..127; bit i draws segment i.
extern const u16 glyph_masks[128];

// Submits one rope per set bit of `mask`, in increasing bit order, for a glyph
// whose bottom-left corner is (x, y) and whose scale is (sx, sy).
void draw_segment_glyph(platform_api_t* services, u16 mask, f32 x, f32 y, f32 sx, f32 sy,
                        color_t color, f32 thickness);

// Writes a NUL-terminated string from (x, y), `advance` to the right per
// character; upper case draws as lower case, characters without a glyph only
// advance the pen.
void draw_segment_text(platform_api_t* services, const char* text, f32 x, f32 y, f32 advance,
                       f32 sx, f32 sy, color_t color, f32 thickness);
