// tethrix-make-assets: generates the game's shipped assets from code, so
// that every picture and sound can be remade and reviewed as a diff.
//   tethrix-make-assets [ROOT]   (ROOT defaults to ".", the source tree)
// writes ROOT/data/{planet,tile_01,heart,heart_container,walker}.png,
// ROOT/data/{jump,pickup_heart}.wav and
// ROOT/tools/packaging/icons/tethrix-{64,128,192,256,512}.png.
// The output is the same bytes on every run and in both builds: all drawing
// and synthesis uses only + - * / and sqrtf in float (sines and decays are
// computed here, not taken from libm), and PNGs are written by stb_image_write.
// Pictures carry ordinary alpha; fully transparent pixels take the colour of
// their visible neighbours so that linear filtering draws no dark fringe.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <sys/stat.h>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO_UNUSED
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

typedef unsigned char u8;
typedef float f32;

// ---------------------------------------------------------------------------
// Deterministic math

constexpr f32 PI = 3.14159265f;
constexpr f32 TAU = 6.28318531f;

static f32 clamp01(f32 x)
{
    return x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x);
}
static f32 mix(f32 a, f32 b, f32 t)
{
    return a + (b - a) * t;
}
static f32 smooth(f32 e0, f32 e1, f32 x)
{
    f32 t = clamp01((x - e0) / (e1 - e0));
    return t * t * (3.0f - 2.0f * t);
}
static f32 length2(f32 x, f32 y)
{
    return sqrtf(x * x + y * y);
}

// sin(x) from a range reduction to [-pi/2, pi/2] and an odd polynomial
// (error below 1e-6), the same bits on every x86 build.
static f32 det_sin(f32 x)
{
    f32 turns = floorf(x / TAU + 0.5f);
    x = x - turns * TAU; // now in [-pi, pi]
    if (x > 0.5f * PI) {
        x = PI - x;
    } else if (x < -0.5f * PI) {
        x = -PI - x;
    }
    f32 x2 = x * x;
    return x * (1.0f + x2 * (-1.0f / 6.0f + x2 * (1.0f / 120.0f + x2 * (-1.0f / 5040.0f +
                                                                        x2 * (1.0f / 362880.0f)))));
}

// Integer hash noise in [0, 1), smoothly interpolated on a unit grid.
static f32 hash2(int x, int y, int seed)
{
    unsigned h = unsigned(x) * 374761393u + unsigned(y) * 668265263u + unsigned(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return f32(h & 0xFFFFFFu) / 16777216.0f;
}
static f32 value_noise(f32 x, f32 y, int seed)
{
    f32 fx = floorf(x);
    f32 fy = floorf(y);
    int ix = int(fx);
    int iy = int(fy);
    f32 tx = x - fx;
    f32 ty = y - fy;
    tx = tx * tx * (3.0f - 2.0f * tx);
    ty = ty * ty * (3.0f - 2.0f * ty);
    f32 a = mix(hash2(ix, iy, seed), hash2(ix + 1, iy, seed), tx);
    f32 b = mix(hash2(ix, iy + 1, seed), hash2(ix + 1, iy + 1, seed), tx);
    return mix(a, b, ty);
}
static f32 fbm(f32 x, f32 y, int seed, int octaves)
{
    f32 sum = 0.0f;
    f32 amplitude = 0.5f;
    for (int i = 0; i < octaves; ++i) {
        sum += amplitude * value_noise(x, y, seed + 17 * i);
        x *= 2.03f;
        y *= 2.03f;
        amplitude *= 0.5f;
    }
    return sum;
}

// ---------------------------------------------------------------------------
// Signed distances (negative inside), in pixels

static f32 sd_circle(f32 x, f32 y, f32 cx, f32 cy, f32 r)
{
    return length2(x - cx, y - cy) - r;
}
static f32 sd_ellipse(f32 x, f32 y, f32 cx, f32 cy, f32 rx, f32 ry)
{
    // Scaled circle distance: exact enough for the thin outlines drawn here.
    f32 k = length2((x - cx) / rx, (y - cy) / ry);
    return (k - 1.0f) * (rx < ry ? rx : ry);
}
static f32 sd_round_box(f32 x, f32 y, f32 cx, f32 cy, f32 hw, f32 hh, f32 r)
{
    f32 qx = fabsf(x - cx) - hw + r;
    f32 qy = fabsf(y - cy) - hh + r;
    f32 ox = qx > 0.0f ? qx : 0.0f;
    f32 oy = qy > 0.0f ? qy : 0.0f;
    f32 inside = qx > qy ? qx : qy;
    return length2(ox, oy) + (inside < 0.0f ? inside : 0.0f) - r;
}
static f32 sd_segment(f32 x, f32 y, f32 ax, f32 ay, f32 bx, f32 by, f32 r)
{
    f32 px = x - ax, py = y - ay, dx = bx - ax, dy = by - ay;
    f32 t = clamp01((px * dx + py * dy) / (dx * dx + dy * dy));
    return length2(px - dx * t, py - dy * t) - r;
}
static f32 sd_union(f32 a, f32 b)
{
    return a < b ? a : b;
}

// ---------------------------------------------------------------------------
// Pictures: a shader gives the colour of one sub-sample point; the canvas
// averages 5 x 5 sub-samples per pixel in premultiplied form.

struct color4_t {
    f32 r, g, b, a; // premultiplied while compositing
};

static color4_t rgb(f32 r, f32 g, f32 b)
{
    return color4_t{r, g, b, 1.0f};
}
// `src` (ordinary alpha `alpha`) over `dst` (premultiplied).
static void paint(color4_t* dst, color4_t src, f32 alpha)
{
    alpha = clamp01(alpha * src.a);
    dst->r = src.r * alpha + dst->r * (1.0f - alpha);
    dst->g = src.g * alpha + dst->g * (1.0f - alpha);
    dst->b = src.b * alpha + dst->b * (1.0f - alpha);
    dst->a = alpha + dst->a * (1.0f - alpha);
}
static color4_t scale_rgb(color4_t c, f32 k)
{
    return color4_t{c.r * k, c.g * k, c.b * k, c.a};
}
static color4_t mix_rgb(color4_t a, color4_t b, f32 t)
{
    return color4_t{mix(a.r, b.r, t), mix(a.g, b.g, t), mix(a.b, b.b, t), mix(a.a, b.a, t)};
}

typedef color4_t shader_fn(f32 x, f32 y, int width, int height);

struct picture_t {
    int width;
    int height;
    std::vector<u8> rgba;
};

constexpr int SUBSAMPLES = 5; // per axis

static u8 to_byte(f32 v)
{
    return u8(int(clamp01(v) * 255.0f + 0.5f));
}

// Gives fully transparent pixels the average colour of their visible
// neighbours, spreading outwards a few pixels.
static void bleed_edges(picture_t* p)
{
    constexpr int passes = 8;
    std::vector<u8> known(static_cast<size_t>(p->width * p->height));
    for (size_t i = 0; i < known.size(); ++i) {
        known[i] = p->rgba[4 * i + 3] != 0;
    }
    for (int pass = 0; pass < passes; ++pass) {
        std::vector<u8> next = known;
        for (int y = 0; y < p->height; ++y) {
            for (int x = 0; x < p->width; ++x) {
                size_t i = size_t(y * p->width + x);
                if (known[i]) {
                    continue;
                }
                int sum[3] = {0, 0, 0};
                int n = 0;
                for (int dy = -1; dy <= 1; ++dy) {
                    for (int dx = -1; dx <= 1; ++dx) {
                        int nx = x + dx, ny = y + dy;
                        if (nx < 0 || ny < 0 || nx >= p->width || ny >= p->height) {
                            continue;
                        }
                        size_t j = size_t(ny * p->width + nx);
                        if (known[j]) {
                            for (int c = 0; c < 3; ++c) {
                                sum[c] += p->rgba[4 * j + size_t(c)];
                            }
                            ++n;
                        }
                    }
                }
                if (n > 0) {
                    for (int c = 0; c < 3; ++c) {
                        p->rgba[4 * i + size_t(c)] = u8((sum[c] + n / 2) / n);
                    }
                    next[i] = 1;
                }
            }
        }
        known = next;
    }
}

static picture_t render(shader_fn* shader, int width, int height)
{
    picture_t p = {width, height, std::vector<u8>(size_t(width * height * 4))};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            color4_t sum = {0.0f, 0.0f, 0.0f, 0.0f};
            for (int sy = 0; sy < SUBSAMPLES; ++sy) {
                for (int sx = 0; sx < SUBSAMPLES; ++sx) {
                    f32 px = f32(x) + (f32(sx) + 0.5f) / f32(SUBSAMPLES);
                    f32 py = f32(y) + (f32(sy) + 0.5f) / f32(SUBSAMPLES);
                    color4_t c = shader(px, py, width, height);
                    sum.r += c.r;
                    sum.g += c.g;
                    sum.b += c.b;
                    sum.a += c.a;
                }
            }
            f32 n = f32(SUBSAMPLES * SUBSAMPLES);
            f32 a = sum.a / n;
            u8* out = &p.rgba[size_t(y * width + x) * 4];
            // Back to ordinary alpha for the file.
            out[0] = a > 0.0f ? to_byte(sum.r / n / a) : 0;
            out[1] = a > 0.0f ? to_byte(sum.g / n / a) : 0;
            out[2] = a > 0.0f ? to_byte(sum.b / n / a) : 0;
            out[3] = to_byte(a);
        }
    }
    bleed_edges(&p);
    return p;
}

// ---------------------------------------------------------------------------
// The planet of the title screen: a ringed gas giant, lit from the upper
// left, dark enough that the white title over its upper half stays legible.

static color4_t planet_shader(f32 x, f32 y, int width, int height)
{
    const f32 cx = f32(width) * 0.5f;
    const f32 cy = f32(height) * 0.5f + 2.0f;
    const f32 radius = 100.0f;                                 // pixels
    const f32 tilt_cos = 0.97437006f, tilt_sin = -0.22495105f; // ring plane turned by -13 degrees
    const f32 ring_flatten = 0.2f; // minor over major axis of the ring's ellipse

    f32 dx = x - cx, dy = y - cy;
    // Ring plane coordinates: rotate, then undo the flattening.
    f32 rx = dx * tilt_cos - dy * tilt_sin;
    f32 ry = (dx * tilt_sin + dy * tilt_cos) / ring_flatten;
    f32 ring_r = length2(rx, ry) / radius;
    bool ring_front = ry > 0.0f;

    color4_t out = {0.0f, 0.0f, 0.0f, 0.0f};

    // Ring colour and opacity by radius: bands with a gap, fading at the rims.
    auto ring = [&](color4_t* dst) {
        if (ring_r < 1.32f || ring_r > 2.3f) {
            return;
        }
        f32 band = 0.55f + 0.45f * value_noise(ring_r * 22.0f, 0.5f, 91);
        f32 gap = 1.0f - 0.85f * (smooth(1.72f, 1.75f, ring_r) - smooth(1.80f, 1.83f, ring_r));
        f32 rims = smooth(1.32f, 1.40f, ring_r) * (1.0f - smooth(2.18f, 2.3f, ring_r));
        f32 alpha = 0.85f * band * gap * rims;
        // The planet's shadow falls on the ring behind-right of it.
        f32 lit = 1.0f;
        if (!ring_front && rx > 0.0f && fabsf(ry * ring_flatten) < radius * 0.8f) {
            lit = 0.45f;
        }
        color4_t c = mix_rgb(rgb(0.62f, 0.52f, 0.42f), rgb(0.80f, 0.70f, 0.55f), band);
        paint(dst, scale_rgb(c, lit * (0.55f + 0.25f * clamp01(-rx / (2.3f * radius) + 0.5f))),
              alpha);
    };

    f32 d = length2(dx, dy) / radius;
    // Soft atmosphere halo, strongest on the lit side.
    if (d > 1.0f && d < 1.12f) {
        f32 lit = clamp01(0.5f - 0.5f * (dx + dy) / (length2(dx, dy) + 0.001f));
        f32 glow = (1.0f - (d - 1.0f) / 0.12f);
        paint(&out, rgb(0.35f, 0.75f, 0.95f), glow * glow * (0.15f + 0.45f * lit));
    }
    if (!ring_front) {
        ring(&out);
    }
    if (d <= 1.0f) {
        f32 nx = dx / radius, ny = dy / radius;
        f32 nz = sqrtf(clamp01(1.0f - nx * nx - ny * ny));
        // Light from the upper left and in front.
        const f32 lx = -0.55f, ly = -0.45f, lz = 0.70f;
        f32 diffuse = clamp01(nx * lx + ny * ly + nz * lz);
        // Latitude bands warped by turbulence, in the planet's own frame.
        f32 latitude = ny + 0.06f * (fbm(nx * 3.0f + 7.0f, ny * 9.0f, 11, 4) - 0.5f);
        f32 swirl = fbm(nx * 6.0f / (nz + 0.3f), latitude * 14.0f, 23, 4);
        f32 band = 0.5f + 0.5f * det_sin(latitude * 17.0f + swirl * 2.2f);
        color4_t deep = rgb(0.16f, 0.20f, 0.42f);
        color4_t mid = rgb(0.22f, 0.42f, 0.56f);
        color4_t pale = rgb(0.42f, 0.54f, 0.64f);
        color4_t surface = band < 0.5f ? mix_rgb(deep, mid, band * 2.0f)
                                       : mix_rgb(mid, pale, (band - 0.5f) * 2.0f);
        // A storm: a pale oval in the southern half.
        f32 storm = sd_ellipse(nx, ny, 0.28f, 0.38f, 0.16f, 0.07f);
        if (storm < 0.0f) {
            f32 t = smooth(0.0f, -0.05f, storm);
            surface = mix_rgb(surface, rgb(0.72f, 0.48f, 0.42f), 0.8f * t);
        }
        f32 light = 0.08f + 0.92f * diffuse;
        color4_t c = scale_rgb(surface, light);
        // Thin bright rim where the atmosphere is seen edge-on.
        f32 rim = (1.0f - nz);
        rim = rim * rim * rim * clamp01(0.3f + diffuse * 2.0f);
        c.r += 0.18f * rim;
        c.g += 0.45f * rim;
        c.b += 0.60f * rim;
        // The ring's shadow: a dark band across the lit face.
        f32 shadow_y = (nx * tilt_sin + ny * tilt_cos) - 0.16f;
        f32 shadow = smooth(0.0f, 0.03f, shadow_y) * (1.0f - smooth(0.10f, 0.14f, shadow_y));
        c = scale_rgb(c, 1.0f - 0.45f * shadow);
        paint(&out, c, 1.0f);
    }
    if (ring_front) {
        ring(&out);
    }
    return out;
}

// ---------------------------------------------------------------------------
// The solid tile: a bevelled stone block with a grainy, pitted face. Also the player's
// and the hook's picture, so it stays neutral and reads at any size.

static color4_t tile_shader(f32 x, f32 y, int width, int height)
{
    const f32 size = f32(width);
    (void)height;
    const f32 bevel = 5.0f;                                       // pixels
    const f32 outline = 1.5f;                                     // pixels
    f32 edge = x < y ? x : y;                                     // distance to top or left
    f32 far_edge = (size - x) < (size - y) ? size - x : size - y; // to bottom or right

    f32 grain = fbm(x * 0.12f, y * 0.12f, 5, 4);
    f32 speckle = hash2(int(x * 0.5f), int(y * 0.5f), 9);
    color4_t stone = rgb(0.36f, 0.39f, 0.47f);
    stone = scale_rgb(stone, 0.84f + 0.30f * grain + 0.06f * speckle);

    // A few chipped pits in the face.
    f32 pits = value_noise(x * 0.35f, y * 0.35f, 31);
    if (pits > 0.86f && edge > bevel + 2.0f && far_edge > bevel + 2.0f) {
        stone = scale_rgb(stone, 0.78f);
    }
    // Bevel: light from the upper left.
    if (edge < bevel && edge <= far_edge) {
        stone = mix_rgb(stone, rgb(0.66f, 0.70f, 0.78f), 0.75f);
    } else if (far_edge < bevel) {
        stone = scale_rgb(stone, 0.55f);
    }
    if (edge < outline || far_edge < outline) {
        stone = rgb(0.10f, 0.11f, 0.15f);
    }
    return stone;
}

// ---------------------------------------------------------------------------
// Hearts: a full red heart and the empty container of the same outline.

// A heart built as a diamond with two circles on its upper edges: `h` is
// the diamond's half-diagonal, the heart is 2.41 h wide and 2.21 h high.
static f32 sd_heart(f32 x, f32 y, f32 cx, f32 cy, f32 h)
{
    const f32 sqrt_half = 0.70710678f;
    f32 hx = x - cx;
    f32 hy = cy - y; // y up
    f32 diamond = (fabsf(hx) + fabsf(hy) - h) * sqrt_half;
    f32 lobes = sd_circle(fabsf(hx), hy, 0.5f * h, 0.5f * h, h * sqrt_half);
    return sd_union(diamond, lobes);
}

constexpr f32 HEART_CX = 32.0f, HEART_CY = 34.5f, HEART_H = 24.5f; // pixels
constexpr f32 HEART_OUTLINE = 3.0f;                                // pixels

static color4_t heart_shader(f32 x, f32 y, int, int)
{
    color4_t out = {0.0f, 0.0f, 0.0f, 0.0f};
    f32 d = sd_heart(x, y, HEART_CX, HEART_CY, HEART_H);
    if (d > 0.0f) {
        return out;
    }
    if (d > -HEART_OUTLINE) {
        paint(&out, rgb(0.32f, 0.02f, 0.07f), 1.0f);
        return out;
    }
    f32 t = clamp01((y - 8.0f) / 48.0f);
    color4_t fill = mix_rgb(rgb(1.0f, 0.30f, 0.34f), rgb(0.72f, 0.04f, 0.14f), t);
    // Inner shade near the outline, and a glossy highlight on the left lobe.
    fill = scale_rgb(fill, 0.75f + 0.25f * smooth(-HEART_OUTLINE, -9.0f, d));
    paint(&out, fill, 1.0f);
    f32 gloss = sd_ellipse(x, y, 17.5f, 18.5f, 6.0f, 3.6f);
    if (gloss < 0.0f) {
        paint(&out, rgb(1.0f, 0.92f, 0.92f), 0.85f);
    }
    if (sd_circle(x, y, 25.0f, 14.0f, 1.8f) < 0.0f) {
        paint(&out, rgb(1.0f, 0.95f, 0.95f), 0.8f);
    }
    return out;
}

static color4_t heart_container_shader(f32 x, f32 y, int, int)
{
    color4_t out = {0.0f, 0.0f, 0.0f, 0.0f};
    f32 d = sd_heart(x, y, HEART_CX, HEART_CY, HEART_H);
    if (d > 0.0f) {
        return out;
    }
    if (d > -HEART_OUTLINE) {
        paint(&out, rgb(0.80f, 0.82f, 0.88f), 1.0f);
        return out;
    }
    // An empty, darkened inside with a faint inner ring, half see-through.
    paint(&out, rgb(0.08f, 0.08f, 0.12f), 0.6f);
    if (d > -HEART_OUTLINE - 2.0f) {
        paint(&out, rgb(0.30f, 0.30f, 0.36f), 0.7f);
    }
    return out;
}

// ---------------------------------------------------------------------------
// The walker: a squat horned creature on two feet, with two big eyes and a
// toothy grin, outlined so that it stands out against tiles.

static color4_t walker_shader(f32 x, f32 y, int, int)
{
    color4_t out = {0.0f, 0.0f, 0.0f, 0.0f};
    const f32 outline = 2.0f; // pixels
    f32 body = sd_ellipse(x, y, 32.0f, 35.0f, 23.0f, 19.0f);
    f32 foot_l = sd_ellipse(x, y, 20.0f, 55.5f, 8.5f, 5.5f);
    f32 foot_r = sd_ellipse(x, y, 44.0f, 55.5f, 8.5f, 5.5f);
    f32 horn_l = sd_segment(x, y, 17.0f, 22.0f, 13.0f, 12.0f, 2.8f);
    f32 horn_r = sd_segment(x, y, 47.0f, 22.0f, 51.0f, 12.0f, 2.8f);
    f32 feet = sd_union(foot_l, foot_r);
    f32 horns = sd_union(horn_l, horn_r);
    f32 all = sd_union(sd_union(body, feet), horns);
    if (all > outline) {
        return out;
    }
    color4_t ink = rgb(0.10f, 0.05f, 0.12f);
    if (all > 0.0f) {
        paint(&out, ink, 1.0f);
        return out;
    }
    if (horns < 0.0f && body > 0.0f) {
        f32 t = clamp01((22.0f - y) / 10.0f);
        paint(&out, mix_rgb(rgb(0.85f, 0.80f, 0.62f), rgb(1.0f, 0.96f, 0.84f), t), 1.0f);
        return out;
    }
    if (feet < 0.0f && body > -1.0f) {
        paint(&out, rgb(0.36f, 0.14f, 0.30f), 1.0f);
        return out;
    }
    // Body: magenta-purple, lit from above, with a paler belly and spots.
    f32 shade = clamp01(1.0f - (y - 16.0f) / 38.0f);
    color4_t skin = mix_rgb(rgb(0.46f, 0.16f, 0.52f), rgb(0.78f, 0.36f, 0.74f), shade);
    f32 belly = sd_ellipse(x, y, 32.0f, 44.0f, 13.0f, 8.0f);
    if (belly < 0.0f) {
        skin = mix_rgb(skin, rgb(0.92f, 0.66f, 0.80f), 0.55f);
    }
    if (sd_circle(x, y, 13.5f, 36.0f, 2.2f) < 0.0f || sd_circle(x, y, 50.0f, 34.0f, 2.6f) < 0.0f ||
        sd_circle(x, y, 46.0f, 24.0f, 1.6f) < 0.0f) {
        skin = scale_rgb(skin, 0.72f);
    }
    skin = scale_rgb(skin, 0.80f + 0.20f * smooth(0.0f, -5.0f, body));
    paint(&out, skin, 1.0f);
    // Eyes: white with a dark ring, pupils looking ahead and down a little.
    const f32 eye_y = 29.0f, eye_r = 6.5f;
    const f32 eye_xs[2] = {24.0f, 40.0f};
    for (f32 ex : eye_xs) {
        f32 eye = sd_circle(x, y, ex, eye_y, eye_r);
        if (eye < 0.0f) {
            paint(&out, eye > -1.3f ? ink : rgb(0.98f, 0.97f, 0.92f), 1.0f);
            if (sd_circle(x, y, ex + 1.5f, eye_y + 1.2f, 3.0f) < 0.0f) {
                paint(&out, rgb(0.05f, 0.03f, 0.08f), 1.0f);
            }
            if (sd_circle(x, y, ex + 0.4f, eye_y - 0.3f, 1.0f) < 0.0f) {
                paint(&out, rgb(1.0f, 1.0f, 1.0f), 1.0f);
            }
        }
    }
    // Brow ridge, and a wide mouth with two fangs.
    f32 mouth = sd_ellipse(x, y, 32.0f, 41.0f, 10.0f, 3.2f);
    if (mouth < 0.0f && y > 40.0f) {
        paint(&out, rgb(0.22f, 0.03f, 0.10f), 1.0f);
    }
    if (mouth < 0.0f && y > 40.0f && y < 44.2f) {
        f32 fang_l = fabsf(x - 26.5f) * 1.1f + (y - 40.0f);
        f32 fang_r = fabsf(x - 37.5f) * 1.1f + (y - 40.0f);
        if (fang_l < 3.2f || fang_r < 3.2f) {
            paint(&out, rgb(0.98f, 0.96f, 0.88f), 1.0f);
        }
    }
    if (fabsf(mouth) < 0.7f && y >= 40.0f) {
        paint(&out, ink, 1.0f);
    }
    return out;
}

// ---------------------------------------------------------------------------
// The desktop icon: the player's block hanging from its hook on a rope, over
// a night sky with the ringed planet's limb. Drawn in a 256-unit space and
// scaled to each size.

static color4_t icon_shader(f32 x, f32 y, int width, int)
{
    const f32 k = 256.0f / f32(width);
    x *= k;
    y *= k;
    color4_t out = {0.0f, 0.0f, 0.0f, 0.0f};
    f32 frame = sd_round_box(x, y, 128.0f, 128.0f, 120.0f, 120.0f, 36.0f);
    if (frame > 0.0f) {
        return out;
    }
    f32 t = clamp01(y / 256.0f);
    paint(&out, mix_rgb(rgb(0.05f, 0.06f, 0.16f), rgb(0.12f, 0.10f, 0.28f), t), 1.0f);
    // Stars.
    int cell_x = int(x / 18.0f), cell_y = int(y / 18.0f);
    f32 star_x = (f32(cell_x) + 0.2f + 0.6f * hash2(cell_x, cell_y, 3)) * 18.0f;
    f32 star_y = (f32(cell_y) + 0.2f + 0.6f * hash2(cell_x, cell_y, 4)) * 18.0f;
    if (hash2(cell_x, cell_y, 5) < 0.3f && sd_circle(x, y, star_x, star_y, 1.3f) < 0.0f) {
        paint(&out, rgb(0.85f, 0.88f, 1.0f), 0.9f);
    }
    // The planet's limb in the lower left.
    f32 planet = sd_circle(x, y, 30.0f, 250.0f, 110.0f);
    if (planet < 0.0f) {
        f32 band = 0.5f + 0.5f * det_sin(y * 0.16f + 0.8f * det_sin(x * 0.05f));
        color4_t c = mix_rgb(rgb(0.16f, 0.22f, 0.44f), rgb(0.26f, 0.46f, 0.60f), band);
        c = scale_rgb(c, 0.55f + 0.45f * smooth(0.0f, -60.0f, planet));
        paint(&out, c, 1.0f);
        if (planet > -3.0f) {
            paint(&out, rgb(0.45f, 0.80f, 0.95f), 0.8f);
        }
    }
    // The hook: two claws caught above, a shank and an eye for the rope.
    const f32 hook_x = 180.0f, claw_y = 34.0f, claw_r = 10.0f;
    f32 claws = 100.0f;
    if (y > claw_y) {
        f32 left = fabsf(sd_circle(x, y, hook_x - claw_r, claw_y, claw_r)) - 3.5f;
        f32 right = fabsf(sd_circle(x, y, hook_x + claw_r, claw_y, claw_r)) - 3.5f;
        claws = sd_union(left, right);
    }
    f32 shank = sd_segment(x, y, hook_x, claw_y, hook_x, claw_y + 34.0f, 3.5f);
    f32 eye = fabsf(sd_circle(x, y, hook_x, claw_y + 40.0f, 5.5f)) - 2.5f;
    f32 hook = sd_union(sd_union(claws, shank), eye);
    // The rope from the hook's eye down to the block.
    const f32 block_cx = 104.0f, block_cy = 156.0f, block_half = 38.0f;
    f32 rope = sd_segment(x, y, hook_x - 2.0f, claw_y + 45.0f, block_cx + 10.0f,
                          block_cy - block_half, 3.2f);
    if (rope < 1.2f) {
        paint(&out, rope < 0.0f ? rgb(0.90f, 0.78f, 0.54f) : rgb(0.08f, 0.08f, 0.12f), 1.0f);
    }
    if (hook < 1.5f) {
        paint(&out, hook < 0.0f ? rgb(0.82f, 0.86f, 0.92f) : rgb(0.08f, 0.08f, 0.12f), 1.0f);
    }
    // The block: the tile's bevelled stone, in a dark outline.
    f32 block = sd_round_box(x, y, block_cx, block_cy, block_half, block_half, 4.0f);
    if (block < 2.5f) {
        if (block > 0.0f) {
            paint(&out, rgb(0.06f, 0.06f, 0.10f), 1.0f);
        } else {
            f32 lx = (x - (block_cx - block_half)) / (2.0f * block_half) * 64.0f;
            f32 ly = (y - (block_cy - block_half)) / (2.0f * block_half) * 64.0f;
            paint(&out, tile_shader(lx, ly, 64, 64), 1.0f);
        }
    }
    return out;
}

// ---------------------------------------------------------------------------
// Sounds: 16-bit mono PCM at 48 kHz, canonical 44-byte header.
//
// The mixer adds the playing clips at full scale and saturates the sum, so
// any two of our sounds that play at once must stay below full scale
// together. In play the jump and the pickup overlap at any offset and in
// either order, and a clip overlaps itself: two jumps in quick succession,
// or two hearts taken in one step, which start two pickups on the same
// frame. Over all offsets every sample of one clip meets every sample of the
// other, so the worst sum of two clips is the sum of their peaks: no sample
// may exceed OVERLAP_PEAK. Within that limit both sounds are as loud as
// possible and equally loud to the ear: the same RMS over their loudest
// 100 ms, with the sound whose peak stands higher above it reaching the limit.

constexpr int SAMPLE_RATE = 48000;     // Hz
constexpr f32 OVERLAP_PEAK = 16383.0f; // sample value; twice it, 32766, stays below full scale

static void put_le(std::vector<u8>* bytes, unsigned value, int width)
{
    for (int i = 0; i < width; ++i) {
        bytes->push_back(u8(value >> (8 * i)));
    }
}

static f32 peak_of(const std::vector<f32>& signal)
{
    f32 peak = 0.0f;
    for (f32 s : signal) {
        peak = fabsf(s) > peak ? fabsf(s) : peak;
    }
    return peak;
}

// How loud a clip sounds: the RMS of its loudest 100 ms (windows starting
// every millisecond), or of all of it when it is shorter. A window rather than
// the whole clip, so that a long quiet tail (the pickup's bell decaying) does
// not count as a quieter sound.
static f32 loudness_of(const std::vector<f32>& signal)
{
    const size_t window = SAMPLE_RATE / 10;        // samples, 100 ms
    const size_t window_step = SAMPLE_RATE / 1000; // samples, 1 ms
    size_t length = signal.size() < window ? signal.size() : window;
    f32 loudest = 0.0f;
    for (size_t start = 0; start + length <= signal.size(); start += window_step) {
        f32 sum = 0.0f;
        for (size_t i = start; i < start + length; ++i) {
            sum += signal[i] * signal[i];
        }
        loudest = sum > loudest ? sum : loudest;
    }
    return sqrtf(loudest / f32(length));
}

// `signal` times `gain`, rounded to the nearest 16-bit sample.
static std::vector<int> quantised(const std::vector<f32>& signal, f32 gain)
{
    std::vector<int> samples(signal.size());
    for (size_t i = 0; i < signal.size(); ++i) {
        f32 v = signal[i] * gain;
        samples[i] = int(v < 0.0f ? v - 0.5f : v + 0.5f);
    }
    return samples;
}

struct leveled_sounds_t {
    std::vector<int> jump;
    std::vector<int> pickup;
};

// Both sounds scaled to one loudness (an RMS in sample values): the largest
// at which neither peak exceeds OVERLAP_PEAK.
static leveled_sounds_t level_sounds(const std::vector<f32>& jump, const std::vector<f32>& pickup)
{
    f32 jump_loudness = loudness_of(jump);
    f32 pickup_loudness = loudness_of(pickup);
    f32 jump_limit = OVERLAP_PEAK * jump_loudness / peak_of(jump);
    f32 pickup_limit = OVERLAP_PEAK * pickup_loudness / peak_of(pickup);
    f32 loudness = jump_limit < pickup_limit ? jump_limit : pickup_limit;
    return leveled_sounds_t{quantised(jump, loudness / jump_loudness),
                            quantised(pickup, loudness / pickup_loudness)};
}

static std::vector<u8> wav_file(const std::vector<int>& samples)
{
    unsigned data_bytes = unsigned(samples.size() * 2);
    std::vector<u8> bytes;
    bytes.insert(bytes.end(), {'R', 'I', 'F', 'F'});
    put_le(&bytes, 36 + data_bytes, 4);
    bytes.insert(bytes.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put_le(&bytes, 16, 4);
    put_le(&bytes, 1, 2);               // PCM
    put_le(&bytes, 1, 2);               // mono
    put_le(&bytes, SAMPLE_RATE, 4);     // frames per second
    put_le(&bytes, SAMPLE_RATE * 2, 4); // bytes per second
    put_le(&bytes, 2, 2);               // bytes per frame
    put_le(&bytes, 16, 2);              // bits per sample
    bytes.insert(bytes.end(), {'d', 'a', 't', 'a'});
    put_le(&bytes, data_bytes, 4);
    for (int q : samples) {
        put_le(&bytes, unsigned(q) & 0xFFFFu, 2);
    }
    return bytes;
}

// The jump: a quick rising sweep of a soft square wave with a bright click
// at its start, 0.18 s.
static std::vector<f32> jump_signal()
{
    const int count = SAMPLE_RATE * 18 / 100;
    const f32 f_start = 260.0f, f_end = 880.0f; // Hz
    const f32 sweep_part = 0.7f;                // of the clip, rising; then it holds
    std::vector<f32> out(static_cast<size_t>(count));
    f32 phase = 0.0f;
    for (int i = 0; i < count; ++i) {
        f32 t = f32(i) / f32(count);
        f32 rise = clamp01(t / sweep_part);
        rise = 1.0f - (1.0f - rise) * (1.0f - rise); // fast at first, easing into the top
        f32 frequency = mix(f_start, f_end, rise);
        phase += frequency / f32(SAMPLE_RATE);
        phase -= floorf(phase);
        f32 s = det_sin(TAU * phase);
        // Soft square: sin plus odd harmonics, gently rolled off.
        f32 s3 = det_sin(3.0f * TAU * phase);
        f32 s5 = det_sin(5.0f * TAU * phase);
        f32 wave = s + 0.30f * s3 + 0.12f * s5;
        f32 attack = clamp01(f32(i) / (0.004f * f32(SAMPLE_RATE)));
        f32 release = 1.0f - smooth(0.55f, 1.0f, t);
        out[size_t(i)] = wave * attack * release * (1.0f - 0.35f * t);
    }
    return out;
}

// The heart pickup: a two-note bell chime (E6 then B6) with a shimmer of
// inharmonic partials, 0.40 s.
static std::vector<f32> pickup_signal()
{
    const int count = SAMPLE_RATE * 40 / 100;
    const int second_note = SAMPLE_RATE * 7 / 100; // samples
    struct note_t {
        f32 frequency; // Hz
        int start;     // sample
        f32 level;
    };
    const note_t notes[2] = {{1318.51f, 0, 0.75f}, {1975.53f, second_note, 1.0f}};
    std::vector<f32> out(size_t(count), 0.0f);
    for (const note_t& note : notes) {
        // Partials of a small bell: ratio and level; each decays at its own rate.
        const f32 ratios[3] = {1.0f, 2.0f, 2.76f};
        const f32 levels[3] = {1.0f, 0.35f, 0.18f};
        const f32 decays[3] = {0.99987f, 0.99975f, 0.9996f}; // per sample
        for (int p = 0; p < 3; ++p) {
            f32 envelope = note.level * levels[p];
            f32 phase = 0.0f;
            f32 step = note.frequency * ratios[p] / f32(SAMPLE_RATE);
            for (int i = note.start; i < count; ++i) {
                f32 attack = clamp01(f32(i - note.start) / (0.002f * f32(SAMPLE_RATE)));
                out[size_t(i)] += envelope * attack * det_sin(TAU * phase);
                phase += step;
                phase -= floorf(phase);
                envelope *= decays[p];
            }
        }
    }
    // A short fade at the end so that the clip stops without a click.
    const int fade = SAMPLE_RATE / 100;
    for (int i = count - fade; i < count; ++i) {
        out[size_t(i)] *= f32(count - i) / f32(fade);
    }
    return out;
}

// ---------------------------------------------------------------------------
// Output

static bool write_file(const std::string& path, const std::vector<u8>& bytes)
{
    FILE* file = fopen(path.c_str(), "wb");
    if (file == nullptr) {
        fprintf(stderr, "cannot write %s\n", path.c_str());
        return false;
    }
    bool ok = fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    ok = fclose(file) == 0 && ok;
    if (!ok) {
        fprintf(stderr, "cannot write %s\n", path.c_str());
    }
    return ok;
}

static void append_bytes(void* context, void* data, int size)
{
    std::vector<u8>* bytes = static_cast<std::vector<u8>*>(context);
    bytes->insert(bytes->end(), static_cast<u8*>(data), static_cast<u8*>(data) + size);
}

static bool write_png(const std::string& path, const picture_t& p)
{
    std::vector<u8> bytes;
    if (!stbi_write_png_to_func(append_bytes, &bytes, p.width, p.height, 4, p.rgba.data(),
                                p.width * 4)) {
        fprintf(stderr, "cannot encode %s\n", path.c_str());
        return false;
    }
    return write_file(path, bytes);
}

static bool make_dir(const std::string& path)
{
#ifdef _WIN32
    const int made = mkdir(path.c_str()); // Windows' mkdir takes no mode
#else
    const int DIRECTORY_MODE = 0755; // before the umask
    const int made = mkdir(path.c_str(), DIRECTORY_MODE);
#endif
    if (made == 0) {
        return true;
    }
    struct stat st;
    if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        return true;
    }
    fprintf(stderr, "cannot create the directory %s\n", path.c_str());
    return false;
}

int main(int argc, char** argv)
{
    if (argc > 2) {
        fprintf(stderr, "usage: %s [ROOT]\n", argv[0]);
        return 2;
    }
    std::string root = argc == 2 ? argv[1] : ".";
    std::string data = root + "/data";
    std::string tools = root + "/tools";
    std::string packaging = tools + "/packaging";
    std::string icons = packaging + "/icons";
    if (!make_dir(data) || !make_dir(tools) || !make_dir(packaging) || !make_dir(icons)) {
        return 1;
    }
    stbi_write_png_compression_level = 9;

    struct picture_job_t {
        const char* name;
        shader_fn* shader;
        int width, height;
    };
    const picture_job_t pictures[] = {
        {"/planet.png", planet_shader, 512, 256},
        {"/tile_01.png", tile_shader, 64, 64},
        {"/heart.png", heart_shader, 64, 64},
        {"/heart_container.png", heart_container_shader, 64, 64},
        {"/walker.png", walker_shader, 64, 64},
    };
    bool ok = true;
    for (const picture_job_t& job : pictures) {
        ok = write_png(data + job.name, render(job.shader, job.width, job.height)) && ok;
    }
    const int icon_sizes[] = {64, 128, 192, 256, 512};
    for (int size : icon_sizes) {
        std::string path = icons + "/tethrix-" + std::to_string(size) + ".png";
        ok = write_png(path, render(icon_shader, size, size)) && ok;
    }
    leveled_sounds_t sounds = level_sounds(jump_signal(), pickup_signal());
    ok = write_file(data + "/jump.wav", wav_file(sounds.jump)) && ok;
    ok = write_file(data + "/pickup_heart.wav", wav_file(sounds.pickup)) && ok;
    return ok ? 0 : 1;
}
