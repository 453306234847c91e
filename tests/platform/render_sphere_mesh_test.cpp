/*
 * Checks the geometry that BuildUvSphere writes into a Mesh: winding, radius, texture coordinates
 * and tangent frames. The expectations are computed from the stored vertices themselves, so they
 * hold for any order of triangles, but the tangent test does rely on vertices being laid out row
 * by row.
 */
#include "platform/render/sphere_mesh.h"

#include "platform/render/mesh.h"

#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

namespace {

TEST(SphereMesh, TrianglesFaceOutwardsAndPointsLieOnTheSphere) {
    platform::Mesh mesh;
    platform::BuildUvSphere(mesh, 16, 8, 2.0f);
    // The grid has one more column and one more row than segments, so 16 by 8 segments give 17 * 9
    // = 153 vertices.
    EXPECT_EQ(mesh.VertexCount(), 17 * 9);
    const auto& v = mesh.Vertices();
    const auto& t = mesh.Triangles();
    ASSERT_FALSE(t.empty());
    for (size_t i = 0; i < t.size(); i += 3) {
        const glm::vec3 a = v[t[i]];
        const glm::vec3 face = glm::cross(v[t[i + 1]] - a, v[t[i + 2]] - a);
        // The sum of the corners points from the centre of the sphere through the triangle, so a
        // positive dot product means the winding faces outwards. Zero fails as well, which rules
        // out triangles without area at the poles.
        EXPECT_GT(glm::dot(face, a + v[t[i + 1]] + v[t[i + 2]]), 0.0f) << "triangle " << i / 3;
    }
    for (const glm::vec3& p : v) {
        EXPECT_NEAR(glm::length(p), 2.0f, 1e-5f);
    }
    EXPECT_NEAR(mesh.Bounds().Extents.x, 2.0f, 1e-5f);
}

TEST(SphereMesh, UvFollowsLatitudeAndLongitude) {
    platform::Mesh mesh;
    platform::BuildUvSphere(mesh, 36, 18, 1.0f);
    const auto& v = mesh.Vertices();
    const auto& uv = mesh.UV();
    for (size_t i = 0; i < v.size(); ++i) {
        // Maps v from 0..1 to -90..90 degrees and u to -180..180. For example, u = 0.75 is 90
        // degrees east.
        const float lat = (uv[i].y - 0.5f) * 180.0f;
        const float lon = (uv[i].x - 0.5f) * 360.0f;
        // dir(lat, lon) = (-cos lat sin lon, sin lat, cos lat cos lon): lon 0 along +z, 90° east along -x.
        const float la = glm::radians(lat);
        const float lo = glm::radians(lon);
        const glm::vec3 expected(-std::cos(la) * std::sin(lo), std::sin(la), std::cos(la) * std::cos(lo));
        EXPECT_NEAR(glm::length(v[i] - expected), 0.0f, 1e-5f) << i;
    }
}

TEST(SphereMesh, BitangentFromTangentSignPointsAlongIncreasingV) {
    platform::Mesh mesh;
    platform::BuildUvSphere(mesh, 12, 6, 1.0f);
    const auto& v = mesh.Vertices();
    const auto& n = mesh.Normals();
    const auto& tangents = mesh.Tangents();
    // Twelve segments around plus the repeated seam column.
    const int columns = 13;
    // Away from the poles: compare with the step to the vertex one row up (v grows by a row).
    for (int j = 1; j < 5; ++j) {
        // Rows 1 to 4 stay clear of the pole rows 0 and 6, and stopping at column 11 keeps k + 1
        // in the same row.
        for (int i = 0; i < 12; ++i) {
            const size_t k = static_cast<size_t>(j * columns + i);
            const glm::vec3 t(tangents[k]);
            // The factor order matters: cross(n, t) would flip the result, and w would then carry
            // the wrong sign.
            const glm::vec3 b = glm::cross(t, n[k]) * tangents[k].w;
            EXPECT_GT(glm::dot(b, v[k + columns] - v[k]), 0.0f);
            EXPECT_GT(glm::dot(t, v[k + 1] - v[k]), 0.0f);
        }
    }
}

TEST(SphereMesh, RejectsTooFewSegments) {
    platform::Mesh mesh;
    // Two segments around or a single one from pole to pole are too few, whatever the other count
    // is.
    EXPECT_THROW(platform::BuildUvSphere(mesh, 2, 8, 1.0f), std::invalid_argument);
    EXPECT_THROW(platform::BuildUvSphere(mesh, 8, 1, 1.0f), std::invalid_argument);
}

}  // namespace
