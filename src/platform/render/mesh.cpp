#include "platform/render/mesh.h"

#include <glm/common.hpp>

#include <stdexcept>

namespace platform {

template <typename T>
void Mesh::SetChannel(std::vector<T>& channel, std::span<const T> values, const char* name) {
    if (!values.empty() && values.size() != vertices_.size()) {
        throw std::invalid_argument(name);
    }
    channel.assign(values.begin(), values.end());
    Changed();
}

void Mesh::SetVertices(std::span<const glm::vec3> vertices) {
    if (vertices.size() != vertices_.size()) {
        const bool filled =
            !normals_.empty() || !uv_.empty() || !uv2_.empty() || !tangents_.empty() || !triangles_.empty();
        if (filled) {
            throw std::invalid_argument("vertices");
        }
    }
    vertices_.assign(vertices.begin(), vertices.end());
    Changed();
}

void Mesh::SetNormals(std::span<const glm::vec3> normals) {
    SetChannel(normals_, normals, "normals");
}

void Mesh::SetUV(std::span<const glm::vec2> uv) {
    SetChannel(uv_, uv, "uv");
}

void Mesh::SetUV2(std::span<const glm::vec2> uv2) {
    SetChannel(uv2_, uv2, "uv2");
}

void Mesh::SetTangents(std::span<const glm::vec4> tangents) {
    SetChannel(tangents_, tangents, "tangents");
}

void Mesh::SetTriangles(std::span<const uint32_t> triangles) {
    if (triangles.size() % 3 != 0) {
        throw std::invalid_argument("triangles");
    }
    const size_t count = vertices_.size();
    for (const uint32_t index : triangles) {
        if (index >= count) {
            throw std::invalid_argument("triangles");
        }
    }
    triangles_.assign(triangles.begin(), triangles.end());
    Changed();
}

void Mesh::SetBounds(const platform::Bounds& bounds) {
    if (bounds != bounds_) {
        bounds_ = bounds;
        Changed();
    }
}

void Mesh::RecalculateBounds() {
    if (vertices_.empty()) {
        SetBounds({});
        return;
    }
    glm::vec3 lo = vertices_.front();
    glm::vec3 hi = lo;
    for (const auto& v : vertices_) {
        lo = glm::min(lo, v);
        hi = glm::max(hi, v);
    }
    SetBounds(platform::Bounds::FromMinMax(lo, hi));
}

void Mesh::Clear() {
    vertices_.clear();
    normals_.clear();
    uv_.clear();
    uv2_.clear();
    tangents_.clear();
    triangles_.clear();
    bounds_ = {};
    Changed();
}

}  // namespace platform
