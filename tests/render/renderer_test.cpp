// The renderer against real OpenGL: one SDL window with a GL 2.0 context on
// the test's own Xvfb (Mesa's llvmpipe), a fresh zeroed renderer block per
// test, pixels read back with glReadPixels from the back buffer. Expected
// pixels are computed from the drawing rules at the pixel's centre; only
// pixels where a rule leaves rasterisation open (edges) are avoided.
#include "render/renderer.h"
#include "render/shaders.h"

// Small builders make render commands, run() executes them one at a time, and the tests check
// pixels read back, draw calls recorded by a hook, and text the renderer prints to stdout. Sprites
// wait in a batch until something flushes them, so sprite pixels are read only after a flush, a
// rope or a line; ropes and lines draw at once. Window and context serve a whole suite, while
// SetUp gives each test a new renderer block. The macro has to precede the GL headers, since
// glext.h declares its function prototypes only when it is defined.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <SDL.h>

#include <gtest/gtest.h>

#include <math.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace
{

// Large enough for every viewport case; the letterbox cases use its
// bottom-left width x height corner as "the window".
constexpr i32 WINDOW_WIDTH = 1280;      // pixels
constexpr i32 WINDOW_HEIGHT = 900;      // pixels
// The space runs from -1 to 1 across 1280 pixels, so one unit is 1280 / 2 = 640 pixels in both
// directions.
constexpr f32 PIXELS_PER_UNIT = 640.0f; // for a 1280x720 viewport at (0, 0)
// 720 rows / 640 = 1.125 units of height, half of it above y = 0.
constexpr f32 TOP = 0.5625f;            // y of the viewport's top edge

// Set by SetUpTestSuite. The RendererDeathTest alias forms a second suite, so that function runs
// again for it and replaces both values.
SDL_Window* window;
SDL_GLContext context;

struct draw_call_t {
    u32 mode;
    i32 first;
    i32 count;
};
// Filled through renderer_draw_hook and emptied in SetUp after the renderer is initialised; a test
// that counts per case has to clear it itself.
std::vector<draw_call_t> draw_calls;

void record_draw(u32 mode, i32 first, i32 count)
{
    draw_calls.push_back({mode, first, count});
}

struct rgb_t {
    i32 r, g, b;
};

// Rows count from the bottom of the window, as in OpenGL. The tests never swap buffers, so the
// drawing stays readable in the back buffer until the next clear. Alpha is dropped, so no check
// depends on it.
rgb_t read_pixel(i32 x, i32 y)
{
    u8 p[4] = {};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return {p[0], p[1], p[2]};
}

// The tolerance applies to each channel separately; 0 asks for an exact match.
bool near(rgb_t a, rgb_t b, i32 tolerance)
{
    return abs(a.r - b.r) <= tolerance && abs(a.g - b.g) <= tolerance &&
           abs(a.b - b.b) <= tolerance;
}

std::ostream& operator<<(std::ostream& out, rgb_t c)
{
    return out << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

// Pixel column and row of a point of the command space (1280x720 viewport).
i32 column_of(f32 x)
{
    // At this viewport x = 0 gives column 640 and x = 0.5 gives column 960. Floor, unlike a plain
    // cast, also rounds points left of the viewport down instead of towards zero.
    return (i32)floorf((x + 1.0f) * PIXELS_PER_UNIT);
}
i32 row_of(f32 y)
{
    return (i32)floorf((y + TOP) * PIXELS_PER_UNIT);
}
// The command-space point at the centre of a pixel.
f32 centre_x(i32 column)
{
    // Column 640 gives 640.5 / 640 - 1 = 0.00078125. The half pixel keeps the point off the
    // pixel's edge, so column_of leads back to the same column.
    return ((f32)column + 0.5f) / PIXELS_PER_UNIT - 1.0f;
}
f32 centre_y(i32 row)
{
    return ((f32)row + 0.5f) / PIXELS_PER_UNIT - TOP;
}

render_command_t clear_command(color_t color)
{
    render_command_t c = {};
    c.type = RENDER_CLEAR;
    c.clear.color = color;
    return c;
}

render_command_t flush_command()
{
    render_command_t c = {};
    c.type = RENDER_FLUSH;
    return c;
}

// The command holds only a pointer to the image, so the image has to live until the command is
// executed; run() does that at once.
render_command_t upload_command(const loaded_image_t* image, i32 slot)
{
    render_command_t c = {};
    c.type = RENDER_UPLOAD_TEXTURE;
    c.upload.image = image;
    c.upload.slot = slot;
    return c;
}

// An axis-aligned sprite from (x0, y0) bottom-left to (x1, y1) top-right.
render_command_t sprite_command(f32 x0, f32 y0, f32 x1, f32 y1, i32 slot)
{
    render_command_t c = {};
    c.type = RENDER_SPRITE;
    // The corners go counter-clockwise from the bottom-left, which is what NoWindingIsCulled
    // reverses.
    c.sprite.corners[0] = {x0, y0};
    c.sprite.corners[1] = {x1, y0};
    c.sprite.corners[2] = {x1, y1};
    c.sprite.corners[3] = {x0, y1};
    c.sprite.slot = slot;
    return c;
}

render_command_t rope_command(vec2_t from, vec2_t to, f32 thickness, color_t color)
{
    render_command_t c = {};
    c.type = RENDER_ROPE;
    c.rope.from = from;
    c.rope.to = to;
    c.rope.thickness = thickness;
    c.rope.color = color;
    return c;
}

// The count is in points, two floats each, and the command refers to the caller's array without
// copying it here.
render_command_t lines_command(u8 type, const f32* points, i32 count, color_t color)
{
    render_command_t c = {};
    c.type = type;
    c.lines.color = color;
    c.lines.count = count;
    c.lines.points = points;
    return c;
}

// Executing commands singly is enough to test batching, because waiting sprites stay in the
// renderer's block between calls.
void run(const render_command_t& command)
{
    renderer_execute(&command, 1);
}

constexpr color_t BLACK = {0.0f, 0.0f, 0.0f, 0.0f};
constexpr color_t WHITE = {1.0f, 1.0f, 1.0f, 1.0f};
constexpr color_t GREEN = {0.0f, 1.0f, 0.0f, 1.0f};
constexpr color_t MAGENTA = {1.0f, 0.0f, 1.0f, 1.0f};

// Slot 0 white, slot 1 red, slot 2 the 2x2 picture below, all 1x1 but slot 2.
u8 white_pixel[4] = {255, 255, 255, 255};
u8 red_pixel[4] = {255, 0, 0, 255};
// Top row red, green; bottom row blue, yellow.
u8 quad_pixels[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 0, 255};
loaded_image_t white_image = {1, 1, white_pixel};
loaded_image_t red_image = {1, 1, red_pixel};
loaded_image_t quad_image = {2, 2, quad_pixels};

class Renderer : public testing::Test
{
protected:
    // A failed ASSERT leaves only this function, which is why SetUp checks the context again.
    static void SetUpTestSuite()
    {
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        // SDL reads these attributes when the window and context are created, so they come first.
        // Eight bits per channel let the tests compare exact byte values.
        SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
        window =
            SDL_CreateWindow("renderer test", 0, 0, WINDOW_WIDTH, WINDOW_HEIGHT, SDL_WINDOW_OPENGL);
        ASSERT_NE(window, nullptr) << SDL_GetError();
        context = SDL_GL_CreateContext(window);
        ASSERT_NE(context, nullptr) << SDL_GetError();
        i32 w = 0, h = 0;
        // Pixel positions are computed for this exact size, so a drawable that came out larger or
        // smaller has to stop the suite.
        SDL_GL_GetDrawableSize(window, &w, &h);
        ASSERT_EQ(w, WINDOW_WIDTH);
        ASSERT_EQ(h, WINDOW_HEIGHT);
    }

    void SetUp() override
    {
        ASSERT_NE(context, nullptr);
        // Zeroed memory is the state of a first start. renderer_execute takes no block, so the
        // commands work on the one last given to renderer_init, and the uploads below have to
        // follow it.
        block = calloc(1, sizeof(renderer_t));
        renderer_init(block, 1280, 720);
        draw_calls.clear();
        renderer_draw_hook = record_draw;
        run(upload_command(&white_image, 0));
        run(upload_command(&red_image, 1));
        run(upload_command(&quad_image, 2));
        // The window outlives the tests, so the back buffer may still hold the previous test's
        // picture.
        run(clear_command(BLACK));
        // OpenGL hands out recorded errors one per call. Draining them keeps leftovers out of the
        // tests that expect an exact captured output.
        while (glGetError() != GL_NO_ERROR) {
        }
    }

    void TearDown() override
    {
        // The hook is global and would otherwise stay set after this test.
        renderer_draw_hook = nullptr;
        free(block);
    }

    // Lets a test look inside the block, at the waiting vertex count, the current program and
    // texture, and the program records.
    renderer_t* state()
    {
        return (renderer_t*)block;
    }

    void* block = nullptr;
};

// ---------------------------------------------------------------- viewport

struct viewport_case_t {
    i32 width, height;
    i32 x, y, w, h; // expected viewport
};

TEST_F(Renderer, ViewportIsTheCentredSixteenByNineBox)
{
    // The box takes the full width if its height then fits, otherwise the full height, and
    // fractions are cut off. 900x900: 900 x 9 / 16 = 506.25 gives 506 rows, starting at (900 -
    // 506) / 2 = 197. 960x400: 400 x 16 / 9 = 711.1 gives 711 columns, starting at 249 / 2 = 124.
    // A height of 0 leaves an empty box at column 640.
    const viewport_case_t cases[] = {
        {1280, 720, 0, 0, 1280, 720}, {1280, 800, 0, 40, 1280, 720}, {800, 600, 0, 75, 800, 450},
        {900, 900, 0, 197, 900, 506}, {960, 400, 124, 0, 711, 400},  {683, 384, 0, 0, 682, 384},
        {639, 360, 0, 0, 639, 359},   {641, 360, 0, 0, 640, 360},    {700, 700, 0, 153, 700, 393},
        {1280, 0, 640, 0, 0, 0},
    };
    for (const viewport_case_t& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        // The capture opens before renderer_init so that an OpenGL error printed there counts too,
        // not only one from drawing.
        testing::internal::CaptureStdout();
        renderer_init(block, c.width, c.height);
        GLint viewport[4] = {};
        glGetIntegerv(GL_VIEWPORT, viewport);
        EXPECT_EQ(viewport[0], c.x);
        EXPECT_EQ(viewport[1], c.y);
        EXPECT_EQ(viewport[2], c.w);
        EXPECT_EQ(viewport[3], c.h);

        // A white sprite far larger than the space fills the viewport only.
        run(clear_command(BLACK));
        // The sprite reaches well past the space on each side, so only the viewport limits what
        // turns white.
        run(sprite_command(-4.0f, -4.0f, 4.0f, 4.0f, 0));
        run(flush_command());
        fflush(stdout);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "no OpenGL error expected";

        const rgb_t white = {255, 255, 255};
        const rgb_t black = {0, 0, 0};
        if (c.w > 0 && c.h > 0) {
            // The first and last pixel of the box must be white and their neighbours outside
            // black, which pins each edge to the exact pixel.
            EXPECT_TRUE(near(read_pixel(c.x, c.y), white, 0));
            EXPECT_TRUE(near(read_pixel(c.x + c.w - 1, c.y + c.h - 1), white, 0));
        }
        if (c.x > 0) {
            EXPECT_TRUE(near(read_pixel(c.x - 1, c.y), black, 0)) << "left bar";
        }
        if (c.x + c.w < c.width) {
            EXPECT_TRUE(near(read_pixel(c.x + c.w, c.y), black, 0)) << "right bar";
        }
        if (c.y > 0) {
            EXPECT_TRUE(near(read_pixel(c.x, c.y - 1), black, 0)) << "bottom bar";
        }
        if (c.y + c.h < c.height) {
            EXPECT_TRUE(near(read_pixel(c.x, c.y + c.h), black, 0)) << "top bar";
        }
        // An empty box has no pixel of its own to check, so this looks at the place where it sits.
        if (c.height == 0) {
            EXPECT_TRUE(near(read_pixel(c.width / 2, 0), black, 0)) << "nothing drawn";
        }
    }
}

TEST_F(Renderer, ClearCoversTheBarsToo)
{
    // The box covers rows 75 to 524, so row 10 lies in the lower bar and row 590 in the upper one.
    renderer_init(block, 800, 600); // bars of 75 rows below and above
    run(clear_command(MAGENTA));
    EXPECT_TRUE(near(read_pixel(10, 10), {255, 0, 255}, 0));
    EXPECT_TRUE(near(read_pixel(10, 590), {255, 0, 255}, 0));
}

// ---------------------------------------------------------------- sprites

TEST_F(Renderer, SpriteShowsTheImageTopRowAtItsTopEdge)
{
    // 64x64 pixels from column 640, row 360 up.
    const f32 x0 = centre_x(640) - 0.5f / PIXELS_PER_UNIT,
              y0 = centre_y(360) - 0.5f / PIXELS_PER_UNIT;
    // With the half pixel taken off above, the edges lie on pixel boundaries: the sprite covers
    // columns 640 to 703 and rows 360 to 423 and no partial pixels.
    const f32 size = 64.0f / PIXELS_PER_UNIT;
    run(sprite_command(x0, y0, x0 + size, y0 + size, 2));
    run(flush_command());
    // The outermost pixels lie beyond the centres of the outer texels. They show a pure colour
    // only if the texture is clamped at its edge; with wrapping, the texel from the opposite side
    // would mix in.
    EXPECT_TRUE(near(read_pixel(640, 423), {255, 0, 0}, 0)) << "top-left: first pixel, first row";
    EXPECT_TRUE(near(read_pixel(703, 423), {0, 255, 0}, 0)) << "top-right: end of first row";
    EXPECT_TRUE(near(read_pixel(640, 360), {0, 0, 255}, 0)) << "bottom-left: start of last row";
    EXPECT_TRUE(near(read_pixel(703, 360), {255, 255, 0}, 0)) << "bottom-right: end of last row";
    EXPECT_TRUE(near(read_pixel(640, 424), {0, 0, 0}, 0)) << "nothing above the sprite";

    // Linear filtering: pixel 31 of the top row is 31.5/64 across, at texel
    // coordinate 0.484375, a mix of 0.515625 red and 0.484375 green.
    const rgb_t mixed = read_pixel(640 + 31, 423);
    // 0.515625 x 255 = 131.5 and 0.484375 x 255 = 123.5; the tolerance leaves room for the
    // precision of the filter.
    EXPECT_TRUE(near(mixed, {131, 124, 0}, 2)) << mixed;
}

TEST_F(Renderer, TranslucentTexelsAreDrawnPremultiplied)
{
    struct blend_case_t {
        color_t clear;
        f32 background; // the clear's grey level
    };
    u8 texel[4] = {200, 100, 40, 128};
    loaded_image_t image = {1, 1, texel};
    // Slot 3 is not among those SetUp fills, so the shared pictures stay as they are.
    run(upload_command(&image, 3));
    const blend_case_t cases[] = {{BLACK, 0.0f}, {WHITE, 1.0f}};
    for (const blend_case_t& c : cases) {
        SCOPED_TRACE(testing::Message() << "background " << c.background);
        run(clear_command(c.clear));
        run(sprite_command(-0.5f, -0.5f, 0.5f, 0.5f, 3));
        run(flush_command());
        const f32 alpha = 128.0f / 255.0f;
        // Texel times alpha plus background times the rest. For 200 at alpha 128/255: over black
        // 200 x 128 / 255 = 100.4, so 100; over white another 127 is added, giving 227.
        auto expected = [&](u8 v) {
            return (i32)lroundf(((f32)v / 255.0f * alpha + c.background * (1.0f - alpha)) * 255.0f);
        };
        const rgb_t got = read_pixel(640, 360);
        EXPECT_TRUE(near(got, {expected(200), expected(100), expected(40)}, 1)) << got;
    }
}

TEST_F(Renderer, NoWindingIsCulled)
{
    // The same rectangle with its corners mirrored left to right (clockwise),
    // and a rope drawn from right to left.
    render_command_t mirrored = sprite_command(-0.3f, -0.3f, -0.1f, -0.1f, 0);
    // After both swaps the corners run bottom-right, bottom-left, top-left, top-right: the same
    // area, walked clockwise.
    std::swap(mirrored.sprite.corners[0], mirrored.sprite.corners[1]);
    std::swap(mirrored.sprite.corners[2], mirrored.sprite.corners[3]);
    run(mirrored);
    // The rope also flushes the mirrored sprite waiting in the batch, so both can be read without
    // a flush command.
    run(rope_command({0.5f, 0.2f}, {0.1f, 0.2f}, 0.05f, GREEN));
    EXPECT_TRUE(near(read_pixel(column_of(-0.2f), row_of(-0.2f)), {255, 255, 255}, 0));
    EXPECT_TRUE(near(read_pixel(column_of(0.3f), row_of(0.2f)), {0, 255, 0}, 0));
}

// ---------------------------------------------------------------- ropes

// The rope factor at a point: 1.5 at the segment, 0 at distance `t`.
f32 rope_factor(f32 x, f32 y, vec2_t a, vec2_t b, f32 t)
{
    const f32 dx = b.x - a.x, dy = b.y - a.y;
    // Projects the point on the line through a and b: 0 at a, 1 at b. Clamping makes points beyond
    // an end measure their distance to that end, which gives the round caps. The ends must differ,
    // or this divides by zero.
    f32 along = ((x - a.x) * dx + (y - a.y) * dy) / (dx * dx + dy * dy);
    along = along < 0.0f ? 0.0f : (along > 1.0f ? 1.0f : along);
    const f32 ex = x - (a.x + along * dx), ey = y - (a.y + along * dy);
    const f32 distance = sqrtf(ex * ex + ey * ey);
    // At a third of t from the segment this is 3 x (0.5 - 1/6) = 1, so the stroke is solid up to
    // there; at half of t it is 0.75, at t it is 0, and farther out it is negative.
    return 3.0f * (0.5f - distance / (2.0f * t));
}

i32 to_byte(f32 factor)
{
    const f32 clamped = factor < 0.0f ? 0.0f : (factor > 1.0f ? 1.0f : factor);
    return (i32)lroundf(clamped * 255.0f);
}

TEST_F(Renderer, RopeIsSolidOnItsCentreLineAndFadesToRoundCaps)
{
    const vec2_t from = {-0.5f, 0.0f};
    const vec2_t to = {0.5f, 0.0f};
    const f32 t = 0.05f; // 32 pixels
    run(rope_command(from, to, t, WHITE));

    // Rows 359 and 360 straddle the centre line: full colour along the rope.
    for (i32 column = column_of(-0.5f); column < column_of(0.5f); column += 37) {
        // These pixel centres are half a pixel from the axis, far inside the 32 / 3 = 10.7 pixels
        // where the factor is at least 1, so the match can be exact.
        EXPECT_TRUE(near(read_pixel(column, 359), {255, 255, 255}, 0)) << column;
        EXPECT_TRUE(near(read_pixel(column, 360), {255, 255, 255}, 0)) << column;
    }

    struct sample_t {
        const char* where;
        i32 column, row;
    };
    const i32 mid = column_of(0.0f);
    const i32 end = column_of(0.5f); // the `to` point's column
    // The offsets are in pixels against a reach of 32. The diagonal cap sample is 13.5 pixels away
    // in both directions, so 19.1 from the end, and has factor 3 x (0.5 - 19.1 / 64) = 0.6, about
    // byte 154. At 28.5 in both directions the distance is 40.3: a square cap would still be lit
    // there, a round one is not.
    const sample_t samples[] = {
        {"a third of the way out", mid, 360 + 10},
        {"half way out", mid, 360 + 16},
        {"near the side", mid, 360 + 25},
        {"below the centre line", mid, 359 - 20},
        {"outside the stroke", mid, 360 + 34},
        {"cap, along the axis", end + 16, 360},
        {"cap, diagonal", end + 13, 360 + 13},
        {"past the cap", end + 34, 360},
        {"quad corner outside the disc", end + 28, 360 + 28},
        {"cap at from", column_of(-0.5f) - 20, 359},
    };
    for (const sample_t& s : samples) {
        // Evaluated at the centre of the pixel, where the fragment is shaded; the tolerance of 2
        // covers differences in float precision.
        const i32 expected = to_byte(rope_factor(centre_x(s.column), centre_y(s.row), from, to, t));
        const rgb_t got = read_pixel(s.column, s.row);
        EXPECT_TRUE(near(got, {expected, expected, expected}, 2))
            << s.where << ": got " << got << ", expected " << expected;
    }
}

TEST_F(Renderer, RopeWithEqualEndsDrawsNothing)
{
    const color_t grey = {0.25f, 0.25f, 0.25f, 1.0f};
    run(clear_command(grey));
    // Read back instead of computed, because 0.25 x 255 = 63.75 and the rounding of a clear colour
    // is left to OpenGL.
    const rgb_t before = read_pixel(640, 360);
    run(rope_command({0.0f, 0.0f}, {0.0f, 0.0f}, 0.1f, WHITE));
    EXPECT_EQ(draw_calls.size(), 1u) << "the rope still makes its draw call";
    // The thickness of 0.1 is 64 pixels, so a grid of 70 to each side reaches past anything a
    // round dot would cover.
    for (i32 dy = -70; dy <= 70; dy += 10) {
        for (i32 dx = -70; dx <= 70; dx += 10) {
            EXPECT_TRUE(near(read_pixel(640 + dx, 360 + dy), before, 0)) << dx << ", " << dy;
        }
    }
}

TEST_F(Renderer, RopeBetweenTwoSpritesIsDrawnBetweenThem)
{
    // One texture for both sprites: only the rope's flush keeps them apart.
    run(sprite_command(-0.3f, -0.3f, 0.3f, 0.3f, 0));
    run(rope_command({-0.5f, 0.0f}, {0.5f, 0.0f}, 0.05f, GREEN));
    run(sprite_command(-0.1f, -0.1f, 0.1f, 0.1f, 0));
    run(flush_command());
    EXPECT_TRUE(near(read_pixel(640, 360), {255, 255, 255}, 0)) << "second sprite over the rope";
    // If the first sprite had still been waiting when the rope was drawn, it would have covered
    // the rope here and the pixel would be white.
    EXPECT_TRUE(near(read_pixel(column_of(0.2f), 360), {0, 255, 0}, 0)) << "rope over the first";
    EXPECT_TRUE(near(read_pixel(column_of(0.2f), row_of(0.2f)), {255, 255, 255}, 0));
    EXPECT_TRUE(near(read_pixel(column_of(0.4f), 360), {0, 255, 0}, 0)) << "rope alone";
}

// ---------------------------------------------------------------- batch

TEST_F(Renderer, FullBatchFlushesBeforeTheNextSprite)
{
    // 171 squares of 4x4 pixels on a grid, one texture.
    constexpr i32 SPRITES = 171;
    // Twenty squares to a row, 8 pixels apart and 4 wide, so black gaps separate them and each can
    // be checked by itself.
    const f32 step = 8.0f / PIXELS_PER_UNIT, size = 4.0f / PIXELS_PER_UNIT;
    for (i32 i = 0; i < SPRITES; ++i) {
        const f32 x = -0.9f + (f32)(i % 20) * step, y = -0.5f + (f32)(i / 20) * step;
        run(sprite_command(x, y, x + size, y + size, 1));
    }
    ASSERT_EQ(draw_calls.size(), 1u) << "the 171st sprite flushed the first 170";
    EXPECT_EQ(draw_calls[0].mode, (u32)GL_TRIANGLES);
    EXPECT_EQ(draw_calls[0].first, 0);
    // A sprite is two triangles, 6 vertices, so the full batch is 170 x 6 = 1020. The 171st then
    // waits alone with its 6.
    EXPECT_EQ(draw_calls[0].count, 1020);
    EXPECT_EQ(state()->vertex_count, 6);
    run(flush_command());
    ASSERT_EQ(draw_calls.size(), 2u);
    EXPECT_EQ(draw_calls[1].count, 6);
    EXPECT_EQ(state()->vertex_count, 0);

    // First and last squares are on screen, each at its place.
    const f32 first_x = -0.9f + size / 2.0f, first_y = -0.5f + size / 2.0f;
    // The last square is i = 170: column 170 % 20 = 10 and row 170 / 20 = 8.
    const f32 last_x = -0.9f + 10.0f * step + size / 2.0f,
              last_y = -0.5f + 8.0f * step + size / 2.0f;
    EXPECT_TRUE(near(read_pixel(column_of(first_x), row_of(first_y)), {255, 0, 0}, 0));
    EXPECT_TRUE(near(read_pixel(column_of(last_x), row_of(last_y)), {255, 0, 0}, 0));
    EXPECT_TRUE(near(read_pixel(column_of(last_x + step), row_of(last_y)), {0, 0, 0}, 0));

    // A second flush finds the batch empty.
    run(flush_command());
    EXPECT_EQ(draw_calls.size(), 2u);
}

TEST_F(Renderer, ChangingTextureFlushesTheWaitingSprites)
{
    // The slot changes before the second, third and fourth sprite, which makes three flushes of
    // one sprite each. The last two share slot 1 and go out together in the final flush: 6, 6, 6
    // and 12 vertices.
    const i32 slots[] = {0, 1, 0, 1, 1};
    for (i32 i = 0; i < 5; ++i) {
        const f32 x = -0.8f + 0.2f * (f32)i;
        run(sprite_command(x, 0.0f, x + 0.1f, 0.1f, slots[i]));
    }
    run(flush_command());
    ASSERT_EQ(draw_calls.size(), 4u);
    const i32 counts[] = {6, 6, 6, 12};
    for (i32 i = 0; i < 4; ++i) {
        EXPECT_EQ(draw_calls[i].count, counts[i]) << i;
    }
    for (i32 i = 0; i < 5; ++i) {
        const rgb_t expected = slots[i] == 0 ? rgb_t{255, 255, 255} : rgb_t{255, 0, 0};
        // -0.75 + 0.2 x i is the middle of sprite i, which starts at -0.8 + 0.2 x i and is 0.1
        // wide.
        EXPECT_TRUE(near(read_pixel(column_of(-0.75f + 0.2f * (f32)i), row_of(0.05f)), expected, 0))
            << i;
    }
}

TEST_F(Renderer, UploadKeepsTheBatchAndItsTexture)
{
    run(sprite_command(-0.1f, -0.1f, 0.1f, 0.1f, 0));
    u8 blue[4] = {0, 0, 255, 255};
    loaded_image_t image = {1, 1, blue};
    // An upload has to bind the new texture to fill it. Were that binding left in place or
    // recorded as current, the waiting sprite would come out blue or the next one would force a
    // flush.
    run(upload_command(&image, 5));
    EXPECT_TRUE(draw_calls.empty()) << "an upload does not flush";
    EXPECT_EQ(state()->vertex_count, 6);
    run(sprite_command(0.2f, -0.1f, 0.4f, 0.1f, 0));
    run(flush_command());
    ASSERT_EQ(draw_calls.size(), 1u) << "same texture: one draw";
    EXPECT_EQ(draw_calls[0].count, 12);
    // Both sprites show slot 0 (white), not the picture just uploaded.
    EXPECT_TRUE(near(read_pixel(640, 360), {255, 255, 255}, 0));
    EXPECT_TRUE(near(read_pixel(column_of(0.3f), 360), {255, 255, 255}, 0));

    // The uploaded slot draws its new picture.
    run(sprite_command(-0.4f, -0.1f, -0.2f, 0.1f, 5));
    run(flush_command());
    EXPECT_TRUE(near(read_pixel(column_of(-0.3f), 360), {0, 0, 255}, 0));
}

// ---------------------------------------------------------------- lines

TEST_F(Renderer, LinesDrawCompletePairsAndStripsJoinAllPoints)
{
    const i32 row = 100, right_column = 960;
    const f32 y = centre_y(row), x_right = centre_x(right_column);
    // (-0.5, y) to (x_right, y), then up 0.2.
    const f32 points[] = {-0.5f, y, x_right, y, x_right, y + 0.2f};
    // Half way up the vertical part, which is 0.2 x 640 = 128 rows long. Only a strip lights this
    // pixel, because it alone joins the second point to the third.
    const i32 up_row = row + 64;

    struct lines_case_t {
        u8 type;
        i32 count;
        bool horizontal, vertical;
    };
    const lines_case_t cases[] = {
        {RENDER_LINES, 3, true, false}, // the odd last point is ignored
        {RENDER_LINES, 2, true, false},
        {RENDER_LINES, 1, false, false}, // fewer than two points: nothing
        {RENDER_LINE_STRIP, 3, true, true},
        {RENDER_LINE_STRIP, 1, false, false},
    };
    for (const lines_case_t& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << (i32)c.type << ", " << c.count << " points");
        run(clear_command(BLACK));
        // Cleared for each case, so the single expected call belongs to this command alone.
        draw_calls.clear();
        testing::internal::CaptureStdout();
        run(lines_command(c.type, points, c.count, MAGENTA));
        fflush(stdout);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        ASSERT_EQ(draw_calls.size(), 1u);
        EXPECT_EQ(draw_calls[0].mode, c.type == RENDER_LINES ? (u32)GL_LINES : (u32)GL_LINE_STRIP);
        // The count reaches OpenGL unchanged, even when it is odd or 1; OpenGL itself drops the
        // incomplete line, so there is still one draw call and no error.
        EXPECT_EQ(draw_calls[0].count, c.count);
        const rgb_t lit = {255, 0, 255}, dark = {0, 0, 0};
        EXPECT_TRUE(near(read_pixel(column_of(0.0f), row), c.horizontal ? lit : dark, 0));
        EXPECT_TRUE(near(read_pixel(right_column, up_row), c.vertical ? lit : dark, 0));
    }
}

TEST_F(Renderer, LinesAfterSpritesFlushThemFirst)
{
    const f32 y = centre_y(360);
    const f32 points[] = {-0.5f, y, 0.5f, y};
    run(sprite_command(-0.1f, -0.1f, 0.1f, 0.1f, 1));
    run(lines_command(RENDER_LINES, points, 2, GREEN));
    // The sprite was waiting when the line came. Its triangles have to go out first, or the line
    // would end up underneath.
    ASSERT_EQ(draw_calls.size(), 2u);
    EXPECT_EQ(draw_calls[0].mode, (u32)GL_TRIANGLES);
    EXPECT_EQ(draw_calls[1].mode, (u32)GL_LINES);
    EXPECT_TRUE(near(read_pixel(640, 360), {0, 255, 0}, 0)) << "line over the sprite";
    // Twenty rows above the line and still inside the sprite, which reaches 64 rows up: the line
    // covers only its own row.
    EXPECT_TRUE(near(read_pixel(640, 380), {255, 0, 0}, 0));
}

// ---------------------------------------------------------------- commands

TEST_F(Renderer, UnknownKindsAreSkippedAndEmptyCountsDoNothing)
{
    render_command_t list[4] = {clear_command(GREEN), clear_command(MAGENTA),
                                sprite_command(-0.1f, -0.1f, 0.1f, 0.1f, 1), flush_command()};
    // Only the kind changes and the magenta payload stays, so a renderer that took an unknown kind
    // for a clear would turn the window magenta. The sprite and flush behind it show that the rest
    // of the list still runs.
    list[1].type = 7; // not a kind: the magenta clear must not happen
    renderer_execute(list, 4);
    EXPECT_TRUE(near(read_pixel(10, 10), {0, 255, 0}, 0));
    EXPECT_TRUE(near(read_pixel(640, 360), {255, 0, 0}, 0));
    EXPECT_EQ(draw_calls.size(), 1u);

    list[1].type = 255;
    renderer_execute(&list[1], 1);
    EXPECT_TRUE(near(read_pixel(10, 10), {0, 255, 0}, 0));

    // A valid command with a count of 0 or -1: the window stays green only because the count is
    // obeyed.
    const render_command_t magenta = clear_command(MAGENTA);
    renderer_execute(&magenta, 0);
    renderer_execute(&magenta, -1);
    EXPECT_TRUE(near(read_pixel(10, 10), {0, 255, 0}, 0));
}

TEST_F(Renderer, ResizeReplacesTheProgramsAndDrawingGoesOn)
{
    run(sprite_command(-0.1f, -0.1f, 0.1f, 0.1f, 0));
    run(flush_command());
    // Indexed by program id, so the ids up to PROGRAM_SPRITE have to stay below 4.
    u32 old_programs[4] = {};
    for (i32 p = PROGRAM_SOLID; p <= PROGRAM_SPRITE; ++p) {
        old_programs[p] = state()->programs[p].program;
    }
    renderer_init(block, 1280, 720);
    // The records of what is bound have to be forgotten along with the old programs; otherwise the
    // next draw could take a deleted program for the current one and skip binding.
    EXPECT_EQ(state()->current_program, PROGRAM_NONE);
    EXPECT_EQ(state()->current_texture, 0u);

    // A line right after the resize, then a rope and a sprite.
    const f32 y = centre_y(200);
    const f32 points[] = {-0.5f, y, 0.5f, y};
    testing::internal::CaptureStdout();
    run(lines_command(RENDER_LINE_STRIP, points, 2, MAGENTA));
    // The sprite program was current at the resize: its arrays must not stay
    // enabled under the line, whose 16-byte upload they would read past.
    for (i32 location : {state()->sprite_a_position, state()->sprite_a_texcoord}) {
        // Starts at 1 so that a query that fails and writes nothing is not taken for a disabled
        // array.
        GLint enabled = 1;
        glGetVertexAttribiv((GLuint)location, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
        EXPECT_EQ(enabled, 0) << "attribute " << location << " after the line";
    }
    run(rope_command({-0.5f, 0.2f}, {0.5f, 0.2f}, 0.02f, GREEN));
    run(sprite_command(0.6f, -0.1f, 0.8f, 0.1f, 1));
    run(flush_command());
    fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_TRUE(near(read_pixel(640, 200), {255, 0, 255}, 0));
    EXPECT_TRUE(near(read_pixel(640, row_of(0.2f)), {0, 255, 0}, 0));
    EXPECT_TRUE(near(read_pixel(column_of(0.7f), 360), {255, 0, 0}, 0));

    for (i32 p = PROGRAM_SOLID; p <= PROGRAM_SPRITE; ++p) {
        SCOPED_TRACE(testing::Message() << "program " << p);
        EXPECT_EQ(state()->programs[p].linked, 1);
        EXPECT_NE(state()->programs[p].program, old_programs[p]);
        // OpenGL keeps a deleted program in existence while it is in use, and the sprite program
        // was current at the resize. The check therefore comes after drawing has switched to the
        // new programs.
        EXPECT_FALSE(glIsProgram(old_programs[p])) << "the replaced program is deleted";
    }
}

// ---------------------------------------------------------------- failures

TEST_F(Renderer, BrokenShaderPrintsItsLogAndKeepsTheRecord)
{
    // Without a main function this shader still compiles and fails only at the link step, which is
    // how the third case gets past the compile checks.
    const char* no_main_fragment = "uniform vec4 u_color;\nvoid helper() { }\n";
    struct broken_case_t {
        const char* what;
        const char* vertex_source;
        const char* fragment_source;
        const char* expected_start;
    };
    const broken_case_t cases[] = {
        {"vertex shader", "void main() { gl_Position = undeclared; }\n", SOLID_FRAGMENT_SOURCE,
         "Program: 1\ncompile_status != GL_TRUE\n"},
        {"fragment shader", SOLID_VERTEX_SOURCE, "void main() { gl_FragColor = 1.0 + ; }\n",
         "Program: 1\ncompile_status != GL_TRUE\n"},
        {"link", SOLID_VERTEX_SOURCE, no_main_fragment, "link_status != GL_TRUE\n"},
    };
    for (const broken_case_t& c : cases) {
        SCOPED_TRACE(c.what);
        // A copy, not a reference, so it keeps the values from before the build for the comparison
        // below.
        const shader_program_t before = state()->programs[PROGRAM_SOLID];
        testing::internal::CaptureStdout();
        renderer_build_program(PROGRAM_SOLID, c.vertex_source, c.fragment_source);
        fflush(stdout);
        const std::string out = testing::internal::GetCapturedStdout();
        // rfind with position 0 tests whether the output starts with the expected text.
        EXPECT_EQ(out.rfind(c.expected_start, 0), 0u) << out;
        // The wording of the log belongs to the OpenGL driver, so only its presence is checked:
        // more than one character beyond the fixed start.
        EXPECT_GT(out.size(), strlen(c.expected_start) + 1) << "the log follows: " << out;
        const shader_program_t after = state()->programs[PROGRAM_SOLID];
        EXPECT_EQ(after.linked, before.linked);
        EXPECT_EQ(after.program, before.program);
        EXPECT_EQ(after.vertex_shader, before.vertex_shader);
        EXPECT_EQ(after.fragment_shader, before.fragment_shader);
    }

    // The kept program still draws.
    const f32 y = centre_y(300);
    const f32 points[] = {-0.5f, y, 0.5f, y};
    // Lines draw at once, so the pixel can be read without a flush; the three failed builds must
    // have left the solid program usable.
    run(lines_command(RENDER_LINES, points, 2, MAGENTA));
    EXPECT_TRUE(near(read_pixel(640, 300), {255, 0, 255}, 0));
}

TEST_F(Renderer, OpenGlErrorsPrintTheCallSite)
{
    // A negative width makes OpenGL record GL_INVALID_VALUE. The comparison is with the whole
    // output, so a second error or any other text would fail as well.
    loaded_image_t bad = {-1, 1, white_pixel};
    testing::internal::CaptureStdout();
    run(upload_command(&bad, 4));
    fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "396: GL_INVALID_VALUE\n");
}

// A plain TEST, since looking up a name needs no window or context. The cases include 0x04ff and
// 0x0507, the neighbours just outside the named range, and 0, which is no error.
TEST(GlErrorName, NamesEveryCodeAndOnlyThose)
{
    struct name_case_t {
        u32 code;
        const char* name;
    };
    const name_case_t cases[] = {
        {0x0500, "GL_INVALID_ENUM"},
        {0x0501, "GL_INVALID_VALUE"},
        {0x0502, "GL_INVALID_OPERATION"},
        {0x0503, "GL_STACK_OVERFLOW"},
        {0x0504, "GL_STACK_UNDERFLOW"},
        {0x0505, "GL_OUT_OF_MEMORY"},
        {0x0506, "GL_INVALID_FRAMEBUFFER_OPERATION"},
        {0x0000, "<Unknown error>"},
        {0x04ff, "<Unknown error>"},
        {0x0507, "<Unknown error>"},
        {0x8031, "<Unknown error>"},
    };
    for (const name_case_t& c : cases) {
        EXPECT_STREQ(gl_error_name(c.code), c.name) << std::hex << c.code;
    }
}

// A program that never linked (its first build failed) ends the process when
// a command needs it. The child prints to stderr so the message can be seen.
using RendererDeathTest = Renderer;

// For each program, a command that needs it is run with its record blanked. GoogleTest starts
// suites whose name ends in DeathTest before the others.
TEST_F(RendererDeathTest, UnlinkedProgramEndsTheProcessWithStatusOne)
{
    // In this style the child starts the test binary anew and runs the test up to the checked
    // statement, so it builds its own window and context instead of sharing the parent's
    // connection through a fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct unlinked_case_t {
        u8 program;
        render_command_t command;
    };
    const f32 points[] = {0.0f, 0.0f, 0.5f, 0.5f};
    const unlinked_case_t cases[] = {
        {PROGRAM_SOLID, lines_command(RENDER_LINE_STRIP, points, 2, WHITE)},
        {PROGRAM_SOLID, lines_command(RENDER_LINES, points, 2, WHITE)},
        {PROGRAM_ROPE, rope_command({0.0f, 0.0f}, {0.5f, 0.0f}, 0.1f, WHITE)},
        {PROGRAM_SPRITE, sprite_command(0.0f, 0.0f, 0.1f, 0.1f, 0)},
    };
    for (const unlinked_case_t& c : cases) {
        SCOPED_TRACE(testing::Message() << "program " << (i32)c.program);
        // EXPECT_EXIT matches only what the child writes to stderr. Blanking the record after
        // renderer_init stands in for a first build that failed, and because it happens in the
        // child, the parent's renderer keeps its programs for the next case.
        EXPECT_EXIT(
            {
                dup2(STDERR_FILENO, STDOUT_FILENO);
                renderer_init(block, 1280, 720);
                state()->programs[c.program] = shader_program_t{};
                run(c.command);
            },
            testing::ExitedWithCode(1), "cannot bind uninitialized program");
    }
}

TEST_F(RendererDeathTest, BadSlotsAndCountsAreCaught)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const f32 points[] = {0.0f, 0.0f};
    struct misuse_case_t {
        render_command_t command;
        const char* message;
    };
    // The slots are the values just outside 0..31 on either side, and the image is a valid one, so
    // only the slot can be the cause. The messages are matched as regular expressions, in which
    // the dots match any character.
    const misuse_case_t cases[] = {
        {sprite_command(0.0f, 0.0f, 0.1f, 0.1f, 32), "sprite.slot must be a texture slot 0..31"},
        {sprite_command(0.0f, 0.0f, 0.1f, 0.1f, -1), "sprite.slot must be a texture slot 0..31"},
        {upload_command(&white_image, 32), "upload.slot must be a texture slot 0..31"},
        {upload_command(&white_image, -1), "upload.slot must be a texture slot 0..31"},
        {lines_command(RENDER_LINES, points, -1, WHITE), "cannot be negative"},
        {lines_command(RENDER_LINE_STRIP, points, -2, WHITE), "cannot be negative"},
    };
    for (const misuse_case_t& c : cases) {
        // Accepts any abnormal end, a signal or a non-zero exit status, as long as the message
        // appears on stderr; the exit test above also fixes the status.
        EXPECT_DEATH(run(c.command), c.message);
    }
}

} // namespace
