/*
 * Checks the rules Mesh keeps between its vertices, per-vertex channels and triangle indices,
 * along with storage reuse, bounds and the version counter. The tests start from the same valid
 * four-vertex quad and then refill, break or clear it. Clear is the step that allows a different
 * vertex count, since filled channels otherwise hold the mesh to its current one.
 */
#include "platform/render/mesh.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

using platform::Mesh;

namespace {

struct Quad {
    std::vector<glm::vec3> vertices{{0, 0, 0}, {2, 0, 0}, {0, 4, -1}, {2, 4, 1}};
    std::vector<glm::vec3> normals = std::vector<glm::vec3>(4, glm::vec3(0, 0, 1));
    std::vector<glm::vec2> uv{{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    std::vector<glm::vec4> tangents = std::vector<glm::vec4>(4, glm::vec4(1, 0, 0, -1));
    std::vector<uint32_t> triangles{0, 1, 2, 2, 1, 3};

    // Vertices go in first because the other setters check their sizes and indices against the
    // vertex count at the time of the call.
    void Fill(Mesh& mesh) const {
        mesh.SetVertices(vertices);
        mesh.SetNormals(normals);
        mesh.SetUV(uv);
        mesh.SetUV2(uv);
        mesh.SetTangents(tangents);
        mesh.SetTriangles(triangles);
    }
};

}  // namespace

TEST(Mesh, RefillOfTheSameSizeReusesStorage) {
    Mesh mesh("M2MeshS0L0X0Y0");
    Quad quad;
    quad.Fill(mesh);
    // These addresses must survive Clear and the second fill: Clear drops the contents but keeps
    // the allocations.
    const auto* vertices = mesh.Vertices().data();
    const auto* uv = mesh.UV().data();
    const auto* triangles = mesh.Triangles().data();

    // Changed in the quad itself, so the second Fill carries the new value and shows that fresh
    // data lands in the old storage.
    quad.uv[3] = {0.5f, 0.5f};
    mesh.SetUV(quad.uv);
    mesh.Clear();
    EXPECT_EQ(mesh.VertexCount(), 0);
    quad.Fill(mesh);
    EXPECT_EQ(mesh.Vertices().data(), vertices);
    EXPECT_EQ(mesh.UV().data(), uv);
    EXPECT_EQ(mesh.Triangles().data(), triangles);
    EXPECT_EQ(mesh.UV()[3], glm::vec2(0.5f, 0.5f));
    EXPECT_EQ(mesh.Tangents()[0], glm::vec4(1, 0, 0, -1));
}

TEST(Mesh, ChannelsMustMatchTheVertices) {
    Mesh mesh;
    Quad quad;
    quad.Fill(mesh);
    const uint64_t version = mesh.Version();
    const std::vector<glm::vec3> three(3);
    const std::vector<glm::vec2> five(5);
    // Four vertices allow indices 0 to 3, so 4 is the first one out of range.
    const std::vector<uint32_t> outOfRange{0, 1, 4};
    const std::vector<uint32_t> notTriangles{0, 1};
    EXPECT_THROW(mesh.SetNormals(three), std::invalid_argument);
    EXPECT_THROW(mesh.SetUV2(five), std::invalid_argument);
    EXPECT_THROW(mesh.SetTriangles(outOfRange), std::invalid_argument);
    EXPECT_THROW(mesh.SetTriangles(notTriangles), std::invalid_argument);
    // Three vertices would no longer match the four-element channels already set.
    EXPECT_THROW(mesh.SetVertices(three), std::invalid_argument);
    // A refused call leaves both the version and the stored data as they were.
    EXPECT_EQ(mesh.Version(), version);
    EXPECT_EQ(mesh.Triangles(), quad.triangles);
    // An empty channel is allowed, and after Clear any vertex count is.
    mesh.SetUV2({});
    mesh.Clear();
    mesh.SetVertices(three);
    EXPECT_EQ(mesh.VertexCount(), 3);
}

TEST(Mesh, RecalculateBoundsEnclosesEveryVertex) {
    Mesh mesh;
    Quad quad;
    quad.Fill(mesh);
    EXPECT_EQ(mesh.Bounds(), platform::Bounds{});  // kept until asked
    mesh.RecalculateBounds();
    EXPECT_EQ(mesh.Bounds().Min(), glm::vec3(0, 0, -1));
    EXPECT_EQ(mesh.Bounds().Max(), glm::vec3(2, 4, 1));
    EXPECT_EQ(mesh.Bounds().Center, glm::vec3(1, 2, 0));
    mesh.Clear();
    mesh.RecalculateBounds();
    // Without vertices the extents collapse to zero and the quad's old box does not linger.
    EXPECT_EQ(mesh.Bounds().Extents, glm::vec3(0));
}

TEST(Mesh, EveryChangeMovesTheVersion) {
    Mesh mesh;
    Quad quad;
    uint64_t v = mesh.Version();
    const auto step = [&] {
        // The version has to grow, not merely differ.
        const bool moved = mesh.Version() > v;
        v = mesh.Version();
        return moved;
    };
    mesh.SetVertices(quad.vertices);
    EXPECT_TRUE(step());
    mesh.SetTriangles(quad.triangles);
    EXPECT_TRUE(step());
    mesh.RecalculateBounds();
    EXPECT_TRUE(step());
    mesh.Clear();
    EXPECT_TRUE(step());
    Mesh copy(mesh);
    // A copy is a separate resource with its own id.
    EXPECT_NE(copy.InstanceId(), mesh.InstanceId());
}
