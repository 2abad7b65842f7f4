// The scaled direction: its product comes before its quotient, which decides
// the bits (and the replays hold them), and coinciding points give (0, 0).
#include "api/vec2.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace
{

bool same_bits(f32 a, f32 b)
{
    return std::memcmp(&a, &b, sizeof(a)) == 0;
}

TEST(ScaledDirection, MultipliesBeforeItDivides)
{
    // From (0, 0) to (0.1, 0.1): 20 * 0.1 / length and 20 * (0.1 / length)
    // differ in the last bit; the function must give the first.
    const vec2_t to = {0.1f, 0.1f};
    const f32 length = sqrtf(to.x * to.x + to.y * to.y);
    const f32 product_first = 20.0f * to.x / length;
    const f32 quotient_first = 20.0f * (to.x / length);
    ASSERT_FALSE(same_bits(product_first, quotient_first)) << "the case no longer tells them apart";
    const vec2_t v = scaled_direction(vec2_t{0.0f, 0.0f}, to, 20.0f);
    EXPECT_TRUE(same_bits(v.x, product_first)) << v.x;
    EXPECT_TRUE(same_bits(v.y, product_first)) << v.y;
    // Scale 1 is the plain unit vector, d / length.
    const vec2_t u = scaled_direction(vec2_t{0.0f, 0.0f}, to, 1.0f);
    EXPECT_TRUE(same_bits(u.x, to.x / length)) << u.x;
}

TEST(ScaledDirection, CoincidingPointsGiveZero)
{
    const vec2_t p = {3.5f, -2.0f};
    const vec2_t v = scaled_direction(p, p, 20.0f);
    EXPECT_EQ(v.x, 0.0f);
    EXPECT_EQ(v.y, 0.0f);
    const vec2_t origin = {0.0f, 0.0f};
    const vec2_t w = scaled_direction(origin, vec2_t{0.0f, -4.0f}, 10.0f);
    EXPECT_EQ(w.x, 0.0f);
    EXPECT_EQ(w.y, -10.0f);
}

} // namespace
