/*
 * Table-driven checks of the scalar helpers at their edges: overshoot, wrapping, clamping and
 * equal bounds.
 */
#include "platform/math/mathf.h"

#include <gtest/gtest.h>

using namespace platform;

TEST(Mathf, MoveTowardsStopsAtTarget) {
    struct Case {
        float current, target, maxDelta, expected;
    };
    const Case cases[] = {{5, 0, 1, 4},     {0.5f, 0, 1, 0}, {-5, 0, 2, -3},
                          {-0.1f, 0, 2, 0}, {3, 3, 1, 3},    {1, 4, 0, 1}};
    for (const Case& c : cases) {
        EXPECT_EQ(MoveTowards(c.current, c.target, c.maxDelta), c.expected) << c.current << " " << c.target;
    }
}

TEST(Mathf, RepeatWrapsIntoHalfOpenRange) {
    struct Case {
        float t, expected;
    };
    // The tiny negative input is the hard case: -1e-9f + 360 rounds to 360.0f, outside the
    // half-open range, so the result must be 0.
    const Case cases[] = {{0, 0}, {360, 0}, {370, 10}, {-10, 350}, {-360, 0}, {-1e-9f, 0}, {725, 5}};
    for (const Case& c : cases) {
        float r = Repeat(c.t, 360.0f);
        EXPECT_NEAR(r, c.expected, 1e-3f) << c.t;
        EXPECT_LT(r, 360.0f);
        EXPECT_GE(r, 0.0f);
    }
}

TEST(Mathf, InterpolationsClamp) {
    EXPECT_EQ(Lerp(2, 4, 0.5f), 3);
    EXPECT_EQ(Lerp(2, 4, 2), 4);
    EXPECT_EQ(Lerp(2, 4, -1), 2);
    EXPECT_EQ(LerpUnclamped(2, 4, 2), 6);
    // (1240 - 280) / (2200 - 280) = 960 / 1920 = 0.5.
    EXPECT_EQ(InverseLerp(280, 2200, 1240), 0.5f);
    EXPECT_EQ(InverseLerp(280, 2200, 100), 0);
    EXPECT_EQ(InverseLerp(280, 2200, 5000), 1);
    // Equal bounds would divide zero by zero; the agreed result is 0.
    EXPECT_EQ(InverseLerp(3, 3, 3), 0);
    EXPECT_EQ(Clamp(5000, 280, 2200), 2200);
    EXPECT_EQ(Clamp(100, 280, 2200), 280);
}
