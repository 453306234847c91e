#include "engine/m2_mesh_source.h"

#include "data/m2_textures.h"
#include "engine/sector_key.h"
#include "platform/core/errors.h"

#include <glm/geometric.hpp>

#include <cmath>
#include <stdexcept>

namespace planet {

bool M2MeshSource::HasLod(int /*lod*/) const {
    return true;
}

int M2MeshSource::IntPow(int n, int p) {
    return planet::IntPow(n, p);
}

void M2MeshSource::CreateSectorCorners(std::array<glm::vec3, 4>& corners, int side, int lod, int lodx,
                                       int lody) const {
    const SectorFaceRange r = FaceRange(lod, lodx, lody);
    corners = {SpherePoint(side, r.uLo, r.vLo), SpherePoint(side, r.uHi, r.vLo),
               SpherePoint(side, r.uLo, r.vHi), SpherePoint(side, r.uHi, r.vHi)};
}

void M2MeshSource::PrepareUV(int side, int lod, int lodx, int lody, const M2Textures* useTextures, float& uvX,
                             float& uvY, float& uvSize) const {
    if (useTextures == nullptr) {
        throw std::invalid_argument("useTextures");
    }
    PrepareUV(side, lod, lodx, lody, useTextures->side, useTextures->lod, useTextures->lodx,
              useTextures->lody, uvX, uvY, uvSize);
}

void M2MeshSource::PrepareUV(int side, int lod, int lodx, int lody, int sideT, int lodT, int xT, int yT,
                             float& uvX, float& uvY, float& uvSize) {
    if (sideT != side) {
        throw platform::InternalError("Internal Error (wrong side)");
    }
    if (lodT > lod) {
        throw platform::InternalError("Internal Error (wrong lod)");
    }
    if (lodT == lod) {
        if (xT != lodx || yT != lody) {
            throw platform::InternalError("Internal Error (wrong lodx or lody)");
        }
        uvX = 0.0f;
        uvY = 0.0f;
        uvSize = 1.0f;
        return;
    }
    const int n = IntPow(2, lod);
    const int nt = IntPow(2, lodT);
    const float invN = 1.0f / static_cast<float>(n);
    const float invNT = 1.0f / static_cast<float>(nt);
    const float fnt = static_cast<float>(nt);
    uvX = (invN * static_cast<float>(lodx) - invNT * static_cast<float>(xT)) * fnt;
    uvY = (invN * static_cast<float>(n - 1 - lody) - invNT * static_cast<float>(nt - 1 - yT)) * fnt;
    uvSize = fnt / static_cast<float>(n);
}

int M2MeshSource::BorderIndex(int p) {
    constexpr int g = GRID_SIZE;
    constexpr int row = GRID_SIZE + 1;
    const int t = p % g;
    switch (p / g) {
        case 0:
            return t;  // (0, t)
        case 1:
            return row * t + g;  // (t, G)
        case 2:
            return row * g + g - t;  // (G, G - t)
        default:
            return row * (g - t);  // (G - t, 0)
    }
}

float M2MeshSource::SkirtScale(int lod) {
    return 1.0f - 0.1f / static_cast<float>(IntPow(2, lod));
}

namespace {

// A unit vector perpendicular to unit vector n, for vertices whose triangles give no tangent direction.
glm::vec3 AnyPerpendicular(const glm::vec3& n) {
    const glm::vec3 axis = std::fabs(n.x) < 0.9f ? glm::vec3(1.0f, 0.0f, 0.0f) : glm::vec3(0.0f, 1.0f, 0.0f);
    return glm::normalize(axis - n * glm::dot(n, axis));
}

}  // namespace

void M2MeshSource::SolveTangents(std::span<const glm::vec3> vertices, std::span<const glm::vec3> normals,
                                 std::span<const glm::vec2> uv, std::span<glm::vec4> tangents,
                                 std::span<const uint32_t> indices, int cntTotalIndices,
                                 int cntTotalVertices) {
    if (cntTotalVertices < 0 || cntTotalIndices < 0) {
        throw std::invalid_argument("cntTotalVertices");
    }
    const size_t vertexCount = static_cast<size_t>(cntTotalVertices);
    const size_t triangleCount = static_cast<size_t>(cntTotalIndices) / 3;
    if (vertices.size() < vertexCount || normals.size() < vertexCount || uv.size() < vertexCount ||
        tangents.size() < vertexCount) {
        throw std::invalid_argument("vertices");
    }
    if (indices.size() < triangleCount * 3) {
        throw std::invalid_argument("indices");
    }

    if (tan1Cache.size() != vertexCount) {
        tan1Cache.resize(vertexCount);
    }
    if (tan2Cache.size() != vertexCount) {
        tan2Cache.resize(vertexCount);
    }
    std::fill(tan1Cache.begin(), tan1Cache.end(), glm::vec3(0.0f));
    std::fill(tan2Cache.begin(), tan2Cache.end(), glm::vec3(0.0f));

    for (size_t t = 0; t < triangleCount; ++t) {
        const uint32_t i1 = indices[3 * t];
        const uint32_t i2 = indices[3 * t + 1];
        const uint32_t i3 = indices[3 * t + 2];
        if (i1 >= vertexCount || i2 >= vertexCount || i3 >= vertexCount) {
            throw std::invalid_argument("indices");
        }
        const glm::vec3& p1 = vertices[i1];
        const glm::vec3& p2 = vertices[i2];
        const glm::vec3& p3 = vertices[i3];
        const glm::vec2& w1 = uv[i1];
        const glm::vec2& w2 = uv[i2];
        const glm::vec2& w3 = uv[i3];

        const float x1 = p2.x - p1.x;
        const float x2 = p3.x - p1.x;
        const float y1 = p2.y - p1.y;
        const float y2 = p3.y - p1.y;
        const float z1 = p2.z - p1.z;
        const float z2 = p3.z - p1.z;
        const float s1 = w2.x - w1.x;
        const float s2 = w3.x - w1.x;
        const float t1 = w2.y - w1.y;
        const float t2 = w3.y - w1.y;

        const float d = s1 * t2 - s2 * t1;
        const float r = d == 0.0f ? 0.0f : 1.0f / d;
        const glm::vec3 sdir((t2 * x1 - t1 * x2) * r, (t2 * y1 - t1 * y2) * r, (t2 * z1 - t1 * z2) * r);
        const glm::vec3 tdir((s1 * x2 - s2 * x1) * r, (s1 * y2 - s2 * y1) * r, (s1 * z2 - s2 * z1) * r);

        tan1Cache[i1] += sdir;
        tan1Cache[i2] += sdir;
        tan1Cache[i3] += sdir;
        tan2Cache[i1] += tdir;
        tan2Cache[i2] += tdir;
        tan2Cache[i3] += tdir;
    }

    for (size_t a = 0; a < vertexCount; ++a) {
        glm::vec3 n = normals[a];
        const float nLength = glm::length(n);
        n = nLength > 0.0f ? n / nLength : glm::vec3(0.0f, 0.0f, 1.0f);
        glm::vec3 t = tan1Cache[a] - n * glm::dot(n, tan1Cache[a]);
        const float tLength = glm::length(t);
        // Vertices whose triangles all have zero uv area get some tangent in the surface plane rather than
        // NaN.
        t = tLength > 1e-12f ? t / tLength : AnyPerpendicular(n);
        const float w = glm::dot(glm::cross(n, t), tan2Cache[a]) < 0.0f ? 1.0f : -1.0f;
        tangents[a] = glm::vec4(t, w);
    }
}

}  // namespace planet
