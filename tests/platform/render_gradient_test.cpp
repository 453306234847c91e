/*
 * Checks gradient evaluation and colour conversion. A gradient keeps separate colour and alpha key
 * lists, each blended linearly between neighbouring keys and held constant beyond the first and
 * last. Conversion to bytes rounds and clamps.
 */
#include "platform/render/gradient.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using platform::Color;
using platform::Color32;
using platform::Gradient;

namespace {

void ExpectColor(const Color& actual, const Color& expected, float t) {
    EXPECT_NEAR(actual.r, expected.r, 1e-6f) << "t=" << t;
    EXPECT_NEAR(actual.g, expected.g, 1e-6f) << "t=" << t;
    EXPECT_NEAR(actual.b, expected.b, 1e-6f) << "t=" << t;
    EXPECT_NEAR(actual.a, expected.a, 1e-6f) << "t=" << t;
}

}  // namespace

TEST(Gradient, BlendsBetweenKeysAndHoldsOutside) {
    // The cloud layer's default brightness ramp: black at 0.4, white at 0.6.
    const Gradient g({{Color::Black(), 0.4f}, {Color::White(), 0.6f}}, {{1.0f, 0.0f}, {1.0f, 1.0f}});
    // Halfway between the keys gives grey; at 0.55 the blend is (0.55 - 0.4) / 0.2 = 0.75. Times
    // below 0 and above 1 hold the end colours.
    const struct {
        float t;
        Color expected;
    } cases[] = {
        {-1.0f, Color::Black()},
        {0.0f, Color::Black()},
        {0.4f, Color::Black()},
        {0.5f, Color(0.5f, 0.5f, 0.5f, 1.0f)},
        {0.55f, Color(0.75f, 0.75f, 0.75f, 1.0f)},
        {0.6f, Color::White()},
        {1.0f, Color::White()},
        {2.0f, Color::White()},
    };
    for (const auto& c : cases) {
        ExpectColor(g.Evaluate(c.t), c.expected, c.t);
    }
}

TEST(Gradient, KeysAreSortedAndAlphaIsSeparate) {
    // Both lists are given out of time order on purpose.
    const Gradient g({{Color::White(), 0.5f}, {Color::Red(), 0.25f}}, {{0.0f, 1.0f}, {1.0f, 0.0f}});
    ExpectColor(g.Evaluate(0.0f), Color(1.0f, 0.0f, 0.0f, 1.0f), 0.0f);
    // Colour is halfway from red at 0.25 to white at 0.5, so green and blue are 0.5. Alpha falls
    // from 1 to 0 over the whole range: 1 - 0.375 = 0.625.
    ExpectColor(g.Evaluate(0.375f), Color(1.0f, 0.5f, 0.5f, 0.625f), 0.375f);
    ExpectColor(g.Evaluate(1.0f), Color(1.0f, 1.0f, 1.0f, 0.0f), 1.0f);
    EXPECT_EQ(g.ColorKeys().front().Time, 0.25f);
}

TEST(Gradient, DefaultAndEmptyGradientsAreOpaqueWhite) {
    ExpectColor(Gradient().Evaluate(0.3f), Color::White(), 0.3f);
    // Empty key lists must be handled, as there is no first key to hold.
    ExpectColor(Gradient({}, {}).Evaluate(0.7f), Color::White(), 0.7f);
}

TEST(Color, ByteConversionRoundsAndClamps) {
    EXPECT_EQ(Color32(Color(30.0f / 255.0f, 59.0f / 255.0f, 117.0f / 255.0f, 1.0f)),
              Color32(30, 59, 117, 255));
    EXPECT_EQ(Color(Color32(128, 128, 255, 255)), Color(128.0f / 255.0f, 128.0f / 255.0f, 1.0f, 1.0f));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Out-of-range channels clamp and NaN becomes 0, while 0.5 * 255 = 127.5 rounds up to 128.
    EXPECT_EQ(Color32(Color(-0.5f, 1.5f, nan, 0.5f)), Color32(0, 255, 0, 128));
    EXPECT_EQ(Color(0.2f, 0.4f, 0.6f, 1.0f) * Color(0.5f, 0.5f, 0.5f, 0.5f), Color(0.1f, 0.2f, 0.3f, 0.5f));
}
