/*
 * Builds a sphere as a grid of rows from the south pole to the north pole, then joins neighbouring
 * grid points into triangles. Positions, normals, uv and tangents are filled in the same order, so
 * one index addresses all four. The mesh is changed only after the arrays are complete, so a
 * rejected argument leaves it as it was.
 */
#include "platform/render/sphere_mesh.h"

#include "platform/render/mesh.h"

#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>

#include <cmath>
#include <stdexcept>
#include <vector>

namespace platform {

void BuildUvSphere(Mesh& mesh, int slices, int stacks, float radius) {
    if (slices < 3) {
        throw std::invalid_argument("slices");
    }
    if (stacks < 2) {
        throw std::invalid_argument("stacks");
    }
    // The first and last columns share positions but need different u values, 0 and 1, so the seam
    // is stored twice. With 4 slices and 2 stacks that makes 5 × 3 = 15 vertices.
    const int columns = slices + 1;
    const size_t count = static_cast<size_t>(columns) * static_cast<size_t>(stacks + 1);
    std::vector<glm::vec3> positions;
    std::vector<glm::vec3> normals;
    std::vector<glm::vec2> uv;
    std::vector<glm::vec4> tangents;
    positions.reserve(count);
    normals.reserve(count);
    uv.reserve(count);
    tangents.reserve(count);
    for (int j = 0; j <= stacks; ++j) {
        const float v = static_cast<float>(j) / static_cast<float>(stacks);
        const float lat = (v - 0.5f) * glm::pi<float>();
        for (int i = 0; i <= slices; ++i) {
            const float u = static_cast<float>(i) / static_cast<float>(slices);
            const float lon = (u - 0.5f) * glm::two_pi<float>();
            const glm::vec3 n(-std::cos(lat) * std::sin(lon), std::sin(lat), std::cos(lat) * std::cos(lon));
            // d/dlon and d/dlat of the point, the latter written out so the poles keep a direction.
            const glm::vec3 t(-std::cos(lon), 0.0f, -std::sin(lon));
            const glm::vec3 b(std::sin(lat) * std::sin(lon), std::cos(lat), -std::sin(lat) * std::cos(lon));
            // The sign tells which way the bitangent runs relative to cross(t, n). At latitude and
            // longitude 0, t is (-1, 0, 0) and n is (0, 0, 1), so the cross product is (0, 1, 0),
            // which equals b and gives +1.
            const float w = glm::dot(glm::cross(t, n), b) >= 0.0f ? 1.0f : -1.0f;
            positions.push_back(n * radius);
            normals.push_back(n);
            uv.emplace_back(u, v);
            tangents.emplace_back(t, w);
        }
    }
    std::vector<uint32_t> indices;
    indices.reserve(static_cast<size_t>(slices) * static_cast<size_t>(stacks) * 6);
    auto triangle = [&](uint32_t a, uint32_t b, uint32_t c) {
        const glm::vec3& pa = positions[a];
        const glm::vec3 face = glm::cross(positions[b] - pa, positions[c] - pa);
        // A triangle without area has no facing to test; with a radius of 0 this drops them all.
        if (glm::length(face) == 0.0f) {
            return;  // collapsed at a pole
        }
        // Front faces have (B-A)x(C-A) pointing outwards.
        if (glm::dot(face, pa + positions[b] + positions[c]) >= 0.0f) {
            indices.insert(indices.end(), {a, b, c});
        } else {
            indices.insert(indices.end(), {a, c, b});
        }
    };
    for (int j = 0; j < stacks; ++j) {
        for (int i = 0; i < slices; ++i) {
            // The corners go round the cell: a and b on row j, c and d above them on row j + 1.
            // With 4 slices the first cell has a = 0, b = 1, c = 6, d = 5.
            const auto a = static_cast<uint32_t>(j * columns + i);
            const uint32_t b = a + 1;
            const auto c = static_cast<uint32_t>(a + static_cast<uint32_t>(columns) + 1);
            const uint32_t d = c - 1;
            triangle(a, b, c);
            triangle(a, c, d);
        }
    }
    mesh.Clear();
    mesh.SetVertices(positions);
    mesh.SetNormals(normals);
    mesh.SetUV(uv);
    mesh.SetTangents(tangents);
    mesh.SetTriangles(indices);
    mesh.RecalculateBounds();
}

}  // namespace platform
