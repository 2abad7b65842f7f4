// The segment font: the ropes a glyph or a string submits, read back from the
// recording services table. No display needed.
#include "harness/service_tables.h"
#include "render/segment_font.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

// Draws glyphs and text through a services table that stores commands instead of showing them,
// then compares the stored ropes with strokes laid out on a grid of three columns and three rows.
// The recording is one shared object, so draw_char and draw_text reset it, draw, and return their
// own copy; a test can therefore hold two drawings and compare them. Stroke order and direction
// are part of what is checked, not just the picture.
struct stroke_t {
    f32 x0, y0, x1, y1;
};

// The colour channels differ from each other, so a swapped pair would show up in expect_strokes.
constexpr color_t INK = {0.25f, 0.5f, 0.75f, 1.0f};
constexpr f32 THICKNESS = 0.01f;

// A glyph at (0.5, -0.25), 0.2 wide and 2.5 x 0.1 high: the grid columns fall
// on x = 0.5, 0.6, 0.7 and the grid rows on y = -0.25, -0.125, 0.0.
constexpr f32 X = 0.5f, Y = -0.25f, SX = 0.2f, SY = 0.1f;
constexpr f32 C0 = 0.5f, C1 = 0.6f, C2 = 0.7f;
constexpr f32 R0 = -0.25f, R1 = -0.125f, R2 = 0.0f;

// The cast to u8 keeps a negative char from indexing before the table; c still has to be below
// 128, the range of codes the table covers.
std::vector<render_command_t> draw_char(char c)
{
    recording_reset();
    platform_api_t services = recording_services();
    draw_segment_glyph(&services, glyph_masks[(u8)c], X, Y, SX, SY, INK, THICKNESS);
    return recording.commands;
}

// Positions come out of arithmetic and are compared within float rounding, while thickness and
// colour must arrive unchanged and are compared exactly. The size check comes first so that the
// loop cannot index past the recorded commands; a fatal failure leaves only this function, not the
// calling test.
void expect_strokes(const std::vector<render_command_t>& commands,
                    const std::vector<stroke_t>& strokes)
{
    ASSERT_EQ(commands.size(), strokes.size());
    for (size_t i = 0; i < strokes.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "stroke " << i);
        const render_command_t& c = commands[i];
        ASSERT_EQ(c.type, RENDER_ROPE);
        EXPECT_FLOAT_EQ(c.rope.from.x, strokes[i].x0);
        EXPECT_FLOAT_EQ(c.rope.from.y, strokes[i].y0);
        EXPECT_FLOAT_EQ(c.rope.to.x, strokes[i].x1);
        EXPECT_FLOAT_EQ(c.rope.to.y, strokes[i].y1);
        EXPECT_EQ(c.rope.thickness, THICKNESS);
        EXPECT_EQ(c.rope.color.r, INK.r);
        EXPECT_EQ(c.rope.color.g, INK.g);
        EXPECT_EQ(c.rope.color.b, INK.b);
        EXPECT_EQ(c.rope.color.a, INK.a);
    }
}

// Compares count, order, type and end points, but not thickness or colour. Exact comparison works
// because both sides come from the same arithmetic on the same inputs. Two empty lists count as
// equal.
bool same_ropes(const std::vector<render_command_t>& a, const std::vector<render_command_t>& b)
{
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        const render_rope_t& p = a[i].rope;
        const render_rope_t& q = b[i].rope;
        if (a[i].type != b[i].type || p.from.x != q.from.x || p.from.y != q.from.y ||
            p.to.x != q.to.x || p.to.y != q.to.y) {
            return false;
        }
    }
    return true;
}

struct glyph_case_t {
    char c;
    std::vector<stroke_t> strokes; // in increasing segment order
};

// Direction matters to expect_strokes: horizontal strokes run left to right, vertical ones top to
// bottom, and diagonals from a corner to the centre (C1, R1). The middle bar is two strokes that
// meet at that centre.
const stroke_t TOP = {C0, R2, C2, R2};
const stroke_t UPPER_LEFT = {C0, R2, C0, R1};
const stroke_t UPPER_RIGHT = {C2, R2, C2, R1};
const stroke_t MIDDLE_LEFT = {C0, R1, C1, R1};
const stroke_t MIDDLE_RIGHT = {C1, R1, C2, R1};
const stroke_t LOWER_LEFT = {C0, R1, C0, R0};
const stroke_t LOWER_RIGHT = {C2, R1, C2, R0};
const stroke_t BOTTOM = {C0, R0, C2, R0};
const stroke_t TO_CENTRE_FROM_TOP_LEFT = {C0, R2, C1, R1};
const stroke_t TO_CENTRE_FROM_TOP_RIGHT = {C2, R2, C1, R1};
const stroke_t TO_CENTRE_FROM_BOTTOM_LEFT = {C0, R0, C1, R1};
const stroke_t TO_CENTRE_FROM_BOTTOM_RIGHT = {C2, R0, C1, R1};

TEST(SegmentFont, GlyphsSubmitTheirStrokesInSegmentOrder)
{
    // '*' uses all twelve segments and '8' the first eight, so between them they fix the whole
    // order; the others check subsets that skip segments.
    const glyph_case_t cases[] = {
        {'8',
         {TOP, UPPER_LEFT, UPPER_RIGHT, MIDDLE_LEFT, MIDDLE_RIGHT, LOWER_LEFT, LOWER_RIGHT,
          BOTTOM}},
        {'*',
         {TOP, UPPER_LEFT, UPPER_RIGHT, MIDDLE_LEFT, MIDDLE_RIGHT, LOWER_LEFT, LOWER_RIGHT, BOTTOM,
          TO_CENTRE_FROM_TOP_LEFT, TO_CENTRE_FROM_TOP_RIGHT, TO_CENTRE_FROM_BOTTOM_LEFT,
          TO_CENTRE_FROM_BOTTOM_RIGHT}},
        {':', {TOP, MIDDLE_LEFT, MIDDLE_RIGHT, BOTTOM}},
        {'z', {TOP, BOTTOM, TO_CENTRE_FROM_TOP_RIGHT, TO_CENTRE_FROM_BOTTOM_LEFT}},
        {'k',
         {UPPER_LEFT, MIDDLE_LEFT, LOWER_LEFT, TO_CENTRE_FROM_TOP_RIGHT,
          TO_CENTRE_FROM_BOTTOM_RIGHT}},
        {'1', {UPPER_RIGHT, LOWER_RIGHT}},
    };
    for (const glyph_case_t& g : cases) {
        SCOPED_TRACE(testing::Message() << "glyph '" << g.c << "'");
        expect_strokes(draw_char(g.c), g.strokes);
    }
}

TEST(SegmentFont, UnitScaleEightMatchesTheGridAtTheOrigin)
{
    // The worked example: "8" at (0, 0) with scale (0.1, 0.1).
    recording_reset();
    platform_api_t services = recording_services();
    draw_segment_glyph(&services, glyph_masks['8'], 0.0f, 0.0f, 0.1f, 0.1f, INK, THICKNESS);
    // The first rope is the top bar at y = 2.5 x 0.1 = 0.25 and the last the bottom bar at y = 0,
    // both from x = 0 to 0.1.
    ASSERT_EQ(recording.commands.size(), 8u);
    const render_rope_t& first = recording.commands.front().rope;
    const render_rope_t& last = recording.commands.back().rope;
    EXPECT_FLOAT_EQ(first.from.x, 0.0f);
    EXPECT_FLOAT_EQ(first.from.y, 0.25f);
    EXPECT_FLOAT_EQ(first.to.x, 0.1f);
    EXPECT_FLOAT_EQ(first.to.y, 0.25f);
    EXPECT_FLOAT_EQ(last.from.x, 0.0f);
    EXPECT_FLOAT_EQ(last.from.y, 0.0f);
    EXPECT_FLOAT_EQ(last.to.x, 0.1f);
    EXPECT_FLOAT_EQ(last.to.y, 0.0f);
}

TEST(SegmentFont, ExactlyThirtyEightCodesHaveAGlyph)
{
    // One star, ten digits, a colon and 26 letters make 38. The string is in rising character
    // code, the order in which the loop collects it. Upper case is absent because
    // draw_segment_text folds it before the lookup.
    const char* expected = "*0123456789:abcdefghijklmnopqrstuvwxyz";
    std::string with_glyph;
    for (i32 code = 0; code < 128; ++code) {
        if (glyph_masks[code] != 0) {
            with_glyph += (char)code;
        }
    }
    EXPECT_EQ(with_glyph, expected);
}

std::vector<render_command_t> draw_text(const char* text, f32 advance)
{
    recording_reset();
    platform_api_t services = recording_services();
    draw_segment_text(&services, text, X, Y, advance, SX, SY, INK, THICKNESS);
    return recording.commands;
}

TEST(SegmentFont, TextFoldsUpperCaseAndAdvancesOverBlanks)
{
    // Matching draw_char also shows that the first character is drawn at X itself, with no advance
    // before it.
    EXPECT_TRUE(same_ropes(draw_text("Z", 0.3f), draw_char('z')));
    EXPECT_TRUE(same_ropes(draw_text("TETHRIX", 0.3f), draw_text("tethrix", 0.3f)));
    EXPECT_TRUE(draw_text(" ", 0.3f).empty());
    EXPECT_TRUE(draw_text("", 0.3f).empty());

    // A space before "1" moves the "1" one advance to the right.
    std::vector<render_command_t> one = draw_text("1", 0.3f);
    std::vector<render_command_t> spaced = draw_text(" 1", 0.3f);
    ASSERT_EQ(spaced.size(), one.size());
    for (size_t i = 0; i < one.size(); ++i) {
        EXPECT_FLOAT_EQ(spaced[i].rope.from.x, one[i].rope.from.x + 0.3f);
        EXPECT_FLOAT_EQ(spaced[i].rope.to.x, one[i].rope.to.x + 0.3f);
        EXPECT_EQ(spaced[i].rope.from.y, one[i].rope.from.y);
    }
}

TEST(SegmentFont, BytesAboveTheTableOnlyAdvance)
{
    // UTF-8 text has bytes of 128 and above: no glyph, no read past the table.
    std::vector<render_command_t> plain = draw_text("a1", 0.3f);
    // The literal is split because a hex escape takes in as many hex digits as follow: in one
    // piece, the "a1" would become part of \xa9.
    std::vector<render_command_t> accented = draw_text("\xc3\xa9"
                                                       "a1",
                                                       0.3f);
    ASSERT_EQ(accented.size(), plain.size());
    // The two bytes of the accented letter advance separately, so "a1" moves by 2 x 0.3 = 0.6.
    EXPECT_FLOAT_EQ(accented[0].rope.from.x, plain[0].rope.from.x + 0.6f);
}

} // namespace
