#include "engine/sector_daylight.h"

#include <glm/geometric.hpp>
#include <glm/mat3x3.hpp>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>

namespace planet {
namespace {

constexpr float PI = 3.14159265f;

// A square sector of half-width `half` radians around the +x axis, its corners on the unit sphere.
std::array<glm::vec3, 4> SectorAroundX(float half) {
    const float t = std::tan(half);
    std::array<glm::vec3, 4> corners{glm::vec3(1.0f, -t, -t), glm::vec3(1.0f, t, -t), glm::vec3(1.0f, -t, t),
                                     glm::vec3(1.0f, t, t)};
    for (glm::vec3& c : corners) {
        c = glm::normalize(c);
    }
    return corners;
}

// The light `angle` radians from +x, turned towards +y.
glm::vec3 LightAt(float angle) {
    return glm::vec3(std::cos(angle), std::sin(angle), 0.0f);
}

struct Case {
    const char* what;
    float half;   // sector half-width, radians
    float light;  // light angle from the sector's centre, radians
    Daylight expected;
};

TEST(SectorDaylightTest, WholeSectorBeyondEachEdgeOfTheTerminatorBand) {
    // Full day from n·l = 1/6 (80.4 degrees), full night from -1/6 (99.6 degrees).
    const float dayEdge = std::acos(TERMINATOR_DIVIDE + 0.5f / TERMINATOR_SHARPNESS);
    const float nightEdge = std::acos(TERMINATOR_DIVIDE - 0.5f / TERMINATOR_SHARPNESS);
    // The farthest point of a square sector is a corner, sqrt(2) times further than an edge's middle.
    const float h = 0.1f;
    const float corner = std::atan(std::sqrt(2.0f) * std::tan(h));
    const Case cases[] = {
        {"under the Sun", h, 0.0f, Daylight::Day},
        {"opposite the Sun", h, PI, Daylight::Night},
        {"on the terminator", h, PI / 2.0f, Daylight::Mixed},
        {"centre in day, corner in the band", h, dayEdge - corner + 0.01f, Daylight::Mixed},
        {"corner just in full day", h, dayEdge - corner - 0.01f, Daylight::Day},
        {"edge middle in full day, corner not", h, dayEdge - h - 0.005f, Daylight::Mixed},
        {"centre in night, corner in the band", h, nightEdge + corner - 0.01f, Daylight::Mixed},
        {"corner just in full night", h, nightEdge + corner + 0.01f, Daylight::Night},
        {"centre in twilight", h, PI / 2.0f - 0.05f, Daylight::Mixed},
        {"a root face, lit at its centre", PI / 4.0f, 0.0f, Daylight::Day},
        {"a root face, half round", PI / 4.0f, 0.8f, Daylight::Mixed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(SectorDaylight(SectorAroundX(c.half), glm::mat3(1.0f), LightAt(c.light)), c.expected);
    }
}

TEST(SectorDaylightTest, LightLengthDoesNotMatterAndNoneGivesMixed) {
    const auto corners = SectorAroundX(0.1f);
    EXPECT_EQ(SectorDaylight(corners, glm::mat3(1.0f), LightAt(0.3f) * 40.0f), Daylight::Day);
    EXPECT_EQ(SectorDaylight(corners, glm::mat3(1.0f), glm::vec3(0.0f)), Daylight::Mixed);
}

TEST(SectorDaylightTest, NormalsAreJudgedInTheWorldAfterTheModelsMatrix) {
    // A planet squashed to half along y: its normal matrix (the inverse transpose) doubles y, so a sector at
    // 45 degrees between x and y faces 63.4 degrees in the world. Lit from 130 degrees, it lies 67 degrees
    // from the light in the world (full day) but 85 in the model's own space (in the band).
    std::array<glm::vec3, 4> corners = SectorAroundX(0.05f);
    const glm::mat3 turn(glm::vec3(std::cos(PI / 4), std::sin(PI / 4), 0.0f),
                         glm::vec3(-std::sin(PI / 4), std::cos(PI / 4), 0.0f), glm::vec3(0.0f, 0.0f, 1.0f));
    for (glm::vec3& c : corners) {
        c = turn * c;
    }
    const glm::mat3 squash(glm::vec3(1.0f, 0.0f, 0.0f), glm::vec3(0.0f, 0.5f, 0.0f),
                           glm::vec3(0.0f, 0.0f, 1.0f));
    const glm::vec3 light = LightAt(130.0f * PI / 180.0f);
    EXPECT_EQ(SectorDaylight(corners, glm::transpose(glm::inverse(squash)), light), Daylight::Day);
    EXPECT_EQ(SectorDaylight(corners, glm::mat3(1.0f), light), Daylight::Mixed);
}

}  // namespace
}  // namespace planet
