/*
 * Checks the pure arithmetic behind a sector's mesh on small hand-made inputs: where a sector
 * lands inside an ancestor's texture, the tangents solved from positions and uv, and the order in
 * which the grid's border is walked. Placement is tried first through the overload that takes
 * plain key numbers, then through the one that reads them from a texture set. The tangent tests
 * share one five-vertex patch and alter a single property of it at a time. They also read the
 * source's two accumulator arrays directly, which stay in the source between calls.
 */
#include "engine/m2_mesh_source.h"

#include "data/m2_textures.h"
#include "platform/core/errors.h"

#include <gtest/gtest.h>
#include <glm/geometric.hpp>

#include <stdexcept>
#include <string>
#include <vector>

namespace planet {
namespace {

struct Placement {
    float uvX, uvY, uvSize;
};

// Packs the three output references into one value. They start at -1, which no valid placement
// produces, so an output left unwritten fails the comparison.
Placement Place(int side, int lod, int x, int y, int sideT, int lodT, int xT, int yT) {
    Placement p{-1.0f, -1.0f, -1.0f};
    M2MeshSource::PrepareUV(side, lod, x, y, sideT, lodT, xT, yT, p.uvX, p.uvY, p.uvSize);
    return p;
}

// With d = lod - lodT, uvSize is 1 / 2^d. uvX counts from the ancestor's left edge, but uvY counts
// from the bottom while y grows downwards. For sector (9, 6) at lod 4 under (2, 1) at lod 2, d is
// 2 and the local position is (9 - 8, 6 - 4) = (1, 2), so uvX = 1/4 and uvY = 1 - 3/4 = 1/4.
TEST(M2MeshSource, PrepareUVPlacesTheSectorInsideItsAncestorsTexture) {
    struct Case {
        int side, lod, x, y;
        int sideT, lodT, xT, yT;
        Placement expected;
    };
    const Case cases[] = {
        {2, 3, 5, 1, 2, 3, 5, 1, {0.0f, 0.0f, 1.0f}},     // own set
        {0, 1, 1, 0, 0, 0, 0, 0, {0.5f, 0.5f, 0.5f}},     // upper right child of the root
        {0, 1, 0, 1, 0, 0, 0, 0, {0.0f, 0.0f, 0.5f}},     // lower left child
        {4, 2, 3, 3, 4, 0, 0, 0, {0.75f, 0.0f, 0.25f}},   // grandchild at the bottom right
        {1, 2, 1, 2, 1, 1, 0, 1, {0.5f, 0.5f, 0.5f}},     // upper right child of the lower left quarter
        {5, 4, 9, 6, 5, 2, 2, 1, {0.25f, 0.25f, 0.25f}},  // two levels down inside (2, 1)
        {3, 9, 0, 511, 3, 0, 0, 0, {0.0f, 0.0f, 1.0f / 512.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "sector " << c.side << "/" << c.lod << "/" << c.x << "/" << c.y);
        const Placement p = Place(c.side, c.lod, c.x, c.y, c.sideT, c.lodT, c.xT, c.yT);
        EXPECT_FLOAT_EQ(p.uvX, c.expected.uvX);
        EXPECT_FLOAT_EQ(p.uvY, c.expected.uvY);
        EXPECT_FLOAT_EQ(p.uvSize, c.expected.uvSize);
    }
}

// Side, lod and position are checked in that order, and the first mismatch decides the message. At
// equal lods the only set that fits is the sector's own, so a set at (0, 0) or (1, 1) is refused
// for sector (1, 0).
TEST(M2MeshSource, PrepareUVRejectsSetsThatCannotCoverTheSector) {
    struct Case {
        int side, lod, x, y;
        int sideT, lodT, xT, yT;
        const char* message;
    };
    const Case cases[] = {
        {1, 2, 0, 0, 2, 0, 0, 0, "Internal Error (wrong side)"},
        {1, 2, 0, 0, 2, 3, 0, 0, "Internal Error (wrong side)"},  // the side is checked first
        {1, 2, 0, 0, 1, 3, 0, 0, "Internal Error (wrong lod)"},
        {1, 2, 1, 0, 1, 2, 0, 0, "Internal Error (wrong lodx or lody)"},
        {1, 2, 1, 0, 1, 2, 1, 1, "Internal Error (wrong lodx or lody)"},
    };
    for (const Case& c : cases) {
        try {
            Place(c.side, c.lod, c.x, c.y, c.sideT, c.lodT, c.xT, c.yT);
            // Reached only if the call returned normally. Without it, a case that throws nothing
            // would pass unnoticed.
            ADD_FAILURE() << "no error for " << c.message;
        } catch (const platform::InternalError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

// Same numbers as the root's upper right child above, but taken from the set's key. Changing only
// key.side must then make the call throw, which shows the key is read again on each call. A null
// set is reported as std::invalid_argument, a different type from the InternalError of a set that
// doesn't fit.
TEST(M2MeshSource, PrepareUVReadsTheKeyOfTheTextureSet) {
    M2MeshSource source;
    M2Textures set;
    set.key.side = 0;
    set.key.lod = 0;
    set.key.lodx = 0;
    set.key.lody = 0;
    float uvX = 0.0f, uvY = 0.0f, uvSize = 0.0f;
    source.PrepareUV(0, 1, 1, 0, &set, uvX, uvY, uvSize);
    EXPECT_EQ(uvX, 0.5f);
    EXPECT_EQ(uvY, 0.5f);
    EXPECT_EQ(uvSize, 0.5f);
    set.key.side = 3;
    EXPECT_THROW(source.PrepareUV(0, 1, 1, 0, &set, uvX, uvY, uvSize), platform::InternalError);
    EXPECT_THROW(source.PrepareUV(0, 1, 1, 0, nullptr, uvX, uvY, uvSize), std::invalid_argument);
}

// One triangle in the plane z = 0 facing +z, u along x and v along y; vertices 3 and 4 lie off the plane
// with uv on the diagonal through vertex 0's.
struct Patch {
    std::vector<glm::vec3> positions{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 5}, {3, -2, 7}};
    // Vertex 1's normal has length 2, so the expected unit tangents also show that the normal's
    // length doesn't leak into the result.
    std::vector<glm::vec3> normals{{0, 0, 1}, {0, 0, 2}, {0, 0, 1}, {0, 0, 1}, {0, 1, 0}};
    std::vector<glm::vec2> uv{{0, 0}, {1, 0}, {0, 1}, {1, 1}, {2, 2}};
    // The output array is sized up front, one tangent per vertex, including the two vertices that
    // the default indices don't use.
    std::vector<glm::vec4> tangents = std::vector<glm::vec4>(5);
    std::vector<uint32_t> indices{0, 1, 2};
};

void Solve(M2MeshSource& source, Patch& p) {
    source.SolveTangents(p.positions, p.normals, p.uv, p.tangents, p.indices,
                         static_cast<int>(p.indices.size()), static_cast<int>(p.positions.size()));
}

// Only the sign of v matters, not its scale: shrinking vertex 2's uv.y from 1 to 0.25 keeps w at
// -1, while -1 turns it to +1. The tangent follows u and stays (1, 0, 0) in all three cases.
TEST(M2MeshSource, SolveTangentsHandednessFollowsTheVDirection) {
    struct Case {
        float vScale;  // uv.y of vertex 2
        float w;
    };
    // n x t = (0, 0, 1) x (1, 0, 0) = (0, 1, 0): w is +1 exactly when the v direction opposes it.
    const Case cases[] = {{1.0f, -1.0f}, {-1.0f, 1.0f}, {0.25f, -1.0f}};
    for (const Case& c : cases) {
        M2MeshSource source;
        Patch p;
        p.uv[2] = {0.0f, c.vScale};
        Solve(source, p);
        for (int k = 0; k < 3; ++k) {
            SCOPED_TRACE(testing::Message() << "v " << c.vScale << " vertex " << k);
            EXPECT_NEAR(p.tangents[k].x, 1.0f, 1e-6f);
            EXPECT_NEAR(p.tangents[k].y, 0.0f, 1e-6f);
            EXPECT_NEAR(p.tangents[k].z, 0.0f, 1e-6f);
            EXPECT_EQ(p.tangents[k].w, c.w);
        }
    }
}

TEST(M2MeshSource, SolveTangentsMakesTheTangentPerpendicularToTheNormal) {
    M2MeshSource source;
    Patch p;
    p.normals[0] = glm::vec3(0.0f, 3.0f, 4.0f);  // tilted, not unit length
    Solve(source, p);
    const glm::vec3 t(p.tangents[0]);
    EXPECT_NEAR(glm::length(t), 1.0f, 1e-6f);
    // (0, 0.6, 0.8) is the tilted normal (0, 3, 4) divided by its length 5.
    EXPECT_NEAR(glm::dot(t, glm::vec3(0.0f, 0.6f, 0.8f)), 0.0f, 1e-6f);
}

TEST(M2MeshSource, ATriangleWithoutUvAreaContributesNothing) {
    M2MeshSource source;
    Patch plain;
    Solve(source, plain);

    Patch extra;
    // A real triangle in space whose three uv lie on one line.
    extra.indices = {0, 1, 2, 0, 3, 4};
    Solve(source, extra);
    for (int k = 0; k < 3; ++k) {
        // Exact equality is intended: a skipped triangle adds nothing, so not even rounding may
        // differ.
        EXPECT_EQ(extra.tangents[k], plain.tangents[k]) << "vertex " << k;
    }
    for (size_t k : {3u, 4u}) {
        EXPECT_EQ(source.tan1Cache[k], glm::vec3(0.0f));
        EXPECT_EQ(source.tan2Cache[k], glm::vec3(0.0f));
        // A vertex no triangle gives a direction still gets a unit tangent in its surface plane, not NaN.
        const glm::vec3 t(extra.tangents[k]);
        EXPECT_NEAR(glm::length(t), 1.0f, 1e-6f);
        EXPECT_NEAR(glm::dot(t, extra.normals[k]), 0.0f, 1e-6f);
    }
}

// Equal data pointers mean that a second solve of the same size didn't reallocate. Flipping v
// between the calls turns the expected w from -1 to +1, so sums left over from the first call
// would work against the new direction.
TEST(M2MeshSource, SolveTangentsKeepsItsAccumulatorsAcrossCalls) {
    M2MeshSource source;
    Patch p;
    Solve(source, p);
    const glm::vec3* tan1 = source.tan1Cache.data();
    const glm::vec3* tan2 = source.tan2Cache.data();
    p.uv[2] = {0.0f, -1.0f};
    Solve(source, p);
    EXPECT_EQ(source.tan1Cache.data(), tan1);
    EXPECT_EQ(source.tan2Cache.data(), tan2);
    EXPECT_EQ(p.tangents[0].w, 1.0f);  // the previous call's sums were cleared
}

TEST(M2MeshSource, SolveTangentsRejectsIndicesOutsideTheVertices) {
    M2MeshSource source;
    Patch p;
    // The patch has five vertices, so 5 is the first index past the end.
    p.indices = {0, 1, 5};
    EXPECT_THROW(Solve(source, p), std::invalid_argument);
}

// The grid has 9 x 9 vertices numbered 9 * row + column. The walk takes row 0 forwards, the last
// column down, row 8 backwards and the first column up. The two columns leave out their ends, so
// no corner comes twice: 9 + 7 + 9 + 7 = 32 positions. For example, p = 8 gives 8, p = 9 gives 17,
// p = 16 gives 80 and p = 31 gives 9.
TEST(M2MeshSource, BorderWalkGoesOnceAroundTheGrid) {
    std::vector<int> expected;
    for (int k = 0; k <= 8; ++k)
        expected.push_back(k);
    for (int k = 17; k <= 71; k += 9)
        expected.push_back(k);
    for (int k = 80; k >= 72; --k)
        expected.push_back(k);
    for (int k = 63; k >= 9; k -= 9)
        expected.push_back(k);
    ASSERT_EQ(expected.size(), static_cast<size_t>(M2MeshSource::BORDER_COUNT));
    for (int p = 0; p < M2MeshSource::BORDER_COUNT; ++p) {
        EXPECT_EQ(M2MeshSource::BorderIndex(p), expected[static_cast<size_t>(p)]) << "p " << p;
    }
}

}  // namespace
}  // namespace planet
