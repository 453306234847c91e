#include "platform/math/subsolar_point.h"

#include "platform/core/utc_clock.h"

#include <gtest/gtest.h>

namespace {

double Seconds(const char* iso) {
    double s = 0.0;
    EXPECT_TRUE(platform::UtcClock::ParseIso8601(iso, s)) << iso;
    return s;
}

struct Known {
    const char* time;
    double latitude;
    double longitude;
};

// Equinoxes and solstices give the latitude (0, ±23.44); at noon UTC the longitude is the equation of time
// (sun early: west, late: east), including the extremes of February and November.
TEST(SubsolarPoint, MatchesKnownSolarPositions) {
    const Known cases[] = {
        {"2024-03-20T03:06:00Z", 0.0, 135.35},    // March equinox
        {"2024-03-20T12:00:00Z", 0.15, 1.85},     // sun 7.4 minutes late
        {"2023-06-21T14:58:00Z", 23.44, -44.05},  // June solstice
        {"2023-06-21T12:00:00Z", 23.44, 0.45},
        {"2023-12-22T03:27:00Z", -23.44, 127.8},  // December solstice
        {"2023-12-22T12:00:00Z", -23.44, -0.4},
        {"2024-02-11T12:00:00Z", -14.1, 3.55},   // sun 14.2 minutes late
        {"2024-11-03T12:00:00Z", -15.3, -4.1},   // sun 16.4 minutes early
        {"2024-03-20T18:00:00Z", 0.25, -88.15},  // six hours on: a quarter turn west
    };
    for (const Known& c : cases) {
        const platform::GeoPoint p = platform::SubsolarPoint(Seconds(c.time));
        EXPECT_NEAR(p.Latitude, c.latitude, 0.1) << c.time;
        EXPECT_NEAR(p.Longitude, c.longitude, 0.15) << c.time;
    }
}

TEST(SubsolarPoint, LongitudeStaysInHalfOpenRange) {
    const double start = Seconds("2024-01-01T00:00:00Z");
    for (int hour = 0; hour < 24 * 7; ++hour) {
        const platform::GeoPoint p = platform::SubsolarPoint(start + hour * 3600.0);
        EXPECT_GT(p.Longitude, -180.0);
        EXPECT_LE(p.Longitude, 180.0);
    }
}

TEST(GeoDirection, FollowsTheGlobeAxes) {
    struct Case {
        platform::GeoPoint point;
        glm::vec3 direction;
    };
    const Case cases[] = {{{0, 0}, {0, 0, 1}},    {{0, 90}, {-1, 0, 0}}, {{0, -90}, {1, 0, 0}},
                          {{0, 180}, {0, 0, -1}}, {{90, 45}, {0, 1, 0}}, {{-90, 0}, {0, -1, 0}}};
    for (const Case& c : cases) {
        const glm::vec3 d = platform::GeoDirection(c.point);
        EXPECT_NEAR(d.x, c.direction.x, 1e-6f);
        EXPECT_NEAR(d.y, c.direction.y, 1e-6f);
        EXPECT_NEAR(d.z, c.direction.z, 1e-6f);
    }
}

}  // namespace
