#include "planet-tiles/bake/height_curve.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace planet {
namespace {

TEST(HeightCurve, EarthReliefRisesThroughSeaLevelToTheSummits) {
    const HeightCurve& curve = HeightCurve::EarthRelief();
    double previous = curve.Metres(0.0);
    for (double v = 0.25; v <= 255.0; v += 0.25) {
        const double m = curve.Metres(v);
        ASSERT_GE(m, previous) << v;
        previous = m;
    }
    // Values the elevation tiles take at known places: the flat coasts, the deepest trenches, the Alps'
    // and the Himalaya's summits (the brightest values within a few pixels of them).
    struct Known {
        double value;
        double metres;
        double tolerance;
    };
    for (const Known& k : {Known{97, 0, 1}, Known{1, -10500, 600}, Known{220, 4808, 600},
                           Known{240, 8611, 700}, Known{243, 8848, 1}}) {
        EXPECT_NEAR(curve.Metres(k.value), k.metres, k.tolerance) << k.value;
    }
    EXPECT_LT(curve.Metres(96.0), 0.0);
    EXPECT_GT(curve.Metres(98.0), 0.0);
}

TEST(HeightCurve, InterpolatesBetweenKnotsAndClampsOutside) {
    const std::vector<HeightCurve::Knot> knots = {{0, -100}, {100, 0}, {255, 1550}};
    const HeightCurve curve(knots);
    EXPECT_DOUBLE_EQ(curve.Metres(50), -50);
    EXPECT_DOUBLE_EQ(curve.Metres(177.5), 775);
    EXPECT_DOUBLE_EQ(curve.Metres(-3), -100);
    EXPECT_DOUBLE_EQ(curve.Metres(300), 1550);
}

TEST(HeightCurve, RejectsKnotsThatFallOrLeaveGaps) {
    const std::vector<std::vector<HeightCurve::Knot>> bad = {
        {{0, 0}, {100, 10}, {90, 20}, {255, 30}},  // values out of order
        {{0, 0}, {100, 10}, {255, 5}},             // metres falling
        {{10, 0}, {255, 10}},                      // not from 0
        {{0, 0}, {200, 10}},                       // not to 255
    };
    for (const auto& knots : bad) {
        EXPECT_THROW(HeightCurve{knots}, std::invalid_argument);
    }
}

}  // namespace
}  // namespace planet
