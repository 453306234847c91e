#pragma once

#include "platform/render/bounds.h"
#include "platform/render/render_resource.h"

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace platform {

// Indexed triangle geometry. Every channel other than positions is either empty or one element per vertex,
// and every index names a vertex; setters check that and throw std::invalid_argument naming the channel.
// Setters copy into storage the mesh keeps, so refilling with the same sizes allocates nothing.
class Mesh : public RenderResource {
public:
    Mesh() = default;
    explicit Mesh(std::string name) : Name(std::move(name)) {}
    // A new mesh with the other's data.
    Mesh(const Mesh&) = default;
    Mesh& operator=(const Mesh&) = delete;

    std::string Name;

    int VertexCount() const { return static_cast<int>(vertices.size()); }
    const std::vector<glm::vec3>& Vertices() const { return vertices; }
    const std::vector<glm::vec3>& Normals() const { return normals; }
    const std::vector<glm::vec2>& UV() const { return uv; }
    const std::vector<glm::vec2>& UV2() const { return uv2; }
    // xyz the tangent, w the sign of the bitangent.
    const std::vector<glm::vec4>& Tangents() const { return tangents; }
    // Three indices per triangle.
    const std::vector<uint32_t>& Triangles() const { return triangles; }

    // Changing the vertex count while other channels or indices are filled throws: Clear first.
    void SetVertices(std::span<const glm::vec3> vertices);
    void SetNormals(std::span<const glm::vec3> normals);
    void SetUV(std::span<const glm::vec2> uv);
    void SetUV2(std::span<const glm::vec2> uv2);
    void SetTangents(std::span<const glm::vec4> tangents);
    void SetTriangles(std::span<const uint32_t> triangles);

    // Local-space box; kept as set until RecalculateBounds.
    const platform::Bounds& Bounds() const { return bounds; }
    void SetBounds(const platform::Bounds& bounds);
    // The box of all vertices; empty at the origin without vertices.
    void RecalculateBounds();

    // Empties every channel, keeping their storage.
    void Clear();

    // A hint that the mesh is refilled often; the backend may choose streaming buffers.
    void MarkDynamic() { dynamic = true; }
    bool IsDynamic() const { return dynamic; }

private:
    template <typename T>
    void SetChannel(std::vector<T>& channel, std::span<const T> values, const char* name);

    std::vector<glm::vec3> vertices;
    std::vector<glm::vec3> normals;
    std::vector<glm::vec2> uv;
    std::vector<glm::vec2> uv2;
    std::vector<glm::vec4> tangents;
    std::vector<uint32_t> triangles;
    platform::Bounds bounds;
    bool dynamic = false;
};

}  // namespace platform
