/*
 * Stores triangle geometry and checks channels and indices against the vertex count. Vertices
 * therefore go in first, then the other channels and the indices; a refill with another count
 * starts with Clear. Checks run before anything is stored, so a rejected call leaves the mesh as
 * it was. Bounds do not follow the vertices, so RecalculateBounds comes after them.
 */
#include "platform/render/mesh.h"

#include <glm/common.hpp>

#include <stdexcept>

namespace platform {

template <typename T>
void Mesh::SetChannel(std::vector<T>& channel, std::span<const T> values, const char* name) {
    // An empty span passes at any vertex count and removes the channel.
    if (!values.empty() && values.size() != vertices.size()) {
        throw std::invalid_argument(name);
    }
    channel.assign(values.begin(), values.end());
    Changed();
}

void Mesh::SetVertices(std::span<const glm::vec3> newVertices) {
    // With an equal count the other channels and indices still fit, so positions can be replaced
    // alone.
    if (newVertices.size() != vertices.size()) {
        const bool filled =
            !normals.empty() || !uv.empty() || !uv2.empty() || !tangents.empty() || !triangles.empty();
        if (filled) {
            throw std::invalid_argument("vertices");
        }
    }
    vertices.assign(newVertices.begin(), newVertices.end());
    Changed();
}

void Mesh::SetNormals(std::span<const glm::vec3> newNormals) {
    SetChannel(normals, newNormals, "normals");
}

void Mesh::SetUV(std::span<const glm::vec2> newUv) {
    SetChannel(uv, newUv, "uv");
}

void Mesh::SetUV2(std::span<const glm::vec2> newUv2) {
    SetChannel(uv2, newUv2, "uv2");
}

void Mesh::SetTangents(std::span<const glm::vec4> newTangents) {
    SetChannel(tangents, newTangents, "tangents");
}

void Mesh::SetTriangles(std::span<const uint32_t> newTriangles) {
    if (newTriangles.size() % 3 != 0) {
        throw std::invalid_argument("triangles");
    }
    const size_t count = vertices.size();
    for (const uint32_t index : newTriangles) {
        // With 4 vertices, index 3 passes and 4 throws.
        if (index >= count) {
            throw std::invalid_argument("triangles");
        }
    }
    triangles.assign(newTriangles.begin(), newTriangles.end());
    Changed();
}

void Mesh::SetBounds(const platform::Bounds& newBounds) {
    if (newBounds != bounds) {
        bounds = newBounds;
        Changed();
    }
}

void Mesh::RecalculateBounds() {
    if (vertices.empty()) {
        SetBounds({});
        return;
    }
    // Starting from a real vertex keeps the origin out: x values 5 and 7 give 5..7, not 0..7.
    glm::vec3 lo = vertices.front();
    glm::vec3 hi = lo;
    for (const auto& v : vertices) {
        lo = glm::min(lo, v);
        hi = glm::max(hi, v);
    }
    SetBounds(platform::Bounds::FromMinMax(lo, hi));
}

void Mesh::Clear() {
    vertices.clear();
    normals.clear();
    uv.clear();
    uv2.clear();
    tangents.clear();
    triangles.clear();
    // Assigned directly, so the whole clear makes one Changed() call.
    bounds = {};
    Changed();
}

}  // namespace platform
