/*
 * Computes sector geometry on the unit sphere and writes it into the meshes held by an M2Mesh.
 * CreateSectorMesh places the uv, fills the scratch arrays, solves tangents and copies the result
 * into the surface and cloud meshes; CreateSectorMeshExtension then derives the skirt from the
 * finished surface. When only the texture placement changes, UpdateSectorMesh must run before
 * UpdateSectorMeshExtension, because the skirt copies its uv and tangents from the surface. The
 * scratch arrays and tangent accumulators belong to the object and are overwritten by each build,
 * so one M2MeshSource can serve only one call at a time.
 */
#include "engine/m2_mesh_source.h"

#include "data/m2_textures.h"
#include "data/sector_key.h"
#include "engine/m2_mesh.h"
#include "platform/core/errors.h"
#include "platform/render/mesh.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace planet {

bool M2MeshSource::HasLod(int /*lod*/) const {
    return true;
}

int M2MeshSource::IntPow(int n, int p) {
    // The namespace qualifier is needed: inside the class a plain IntPow would find this member
    // first and call itself without end.
    return planet::IntPow(n, p);
}

void M2MeshSource::CreateSectorCorners(std::array<glm::vec3, 4>& corners, int side, int lod, int lodx,
                                       int lody) const {
    // The corners come row by row, not around the outline; walking the edge of the sector takes
    // them in the order 0, 1, 3, 2.
    const SectorFaceRange r = FaceRange(lod, lodx, lody);
    corners = {SpherePoint(side, r.uLo, r.vLo), SpherePoint(side, r.uHi, r.vLo),
               SpherePoint(side, r.uLo, r.vHi), SpherePoint(side, r.uHi, r.vHi)};
}

void M2MeshSource::PrepareUV(int side, int lod, int lodx, int lody, const M2Textures* useTextures, float& uvX,
                             float& uvY, float& uvSize) const {
    // A set is required here, since its key is read right below. PlaceUV is the variant that
    // accepts null.
    if (useTextures == nullptr) {
        throw std::invalid_argument("useTextures");
    }
    PrepareUV(side, lod, lodx, lody, useTextures->key.side, useTextures->key.lod, useTextures->key.lodx,
              useTextures->key.lody, uvX, uvY, uvSize);
}

void M2MeshSource::PlaceUV(int side, int lod, int lodx, int lody, const M2Textures* useTextures, float& uvX,
                           float& uvY, float& uvSize) const {
    // Without a set the sector is treated as if it had its own texture, so its uv run over the
    // full 0 to 1 range.
    if (useTextures == nullptr) {
        uvX = 0.0f;
        uvY = 0.0f;
        uvSize = 1.0f;
        return;
    }
    PrepareUV(side, lod, lodx, lody, useTextures, uvX, uvY, uvSize);
}

// Expresses the sector's square as a part of the texture's square. The texture must lie on the
// same face and be at the same or a coarser level; a coarser key has to be an ancestor of the
// sector for the result to stay within 0 to 1.
void M2MeshSource::PrepareUV(int side, int lod, int lodx, int lody, int sideT, int lodT, int xT, int yT,
                             float& uvX, float& uvY, float& uvSize) {
    if (sideT != side) {
        throw platform::InternalError("Internal Error (wrong side)");
    }
    if (lodT > lod) {
        throw platform::InternalError("Internal Error (wrong lod)");
    }
    // At equal levels only the sector's own texture fits, and the placement is set to exact values
    // instead of going through the float arithmetic below.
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
    // Both corners are taken as fractions of the face, subtracted, then scaled to the texture's
    // width. For lod 2, lodx 3, lody 0 inside a texture at lod 1, xT 1, yT 0: n = 4, nt = 2, so
    // uvX = (0.75 - 0.5) * 2 = 0.5.
    uvX = (invN * static_cast<float>(lodx) - invNT * static_cast<float>(xT)) * fnt;
    // Rows are counted from the opposite edge, hence n - 1 - lody. In the same example uvY = (0.25
    // * 3 - 0.5 * 1) * 2 = 0.5 and uvSize = 2 / 4 = 0.5, which is one quarter of the texture.
    uvY = (invN * static_cast<float>(n - 1 - lody) - invNT * static_cast<float>(nt - 1 - yT)) * fnt;
    uvSize = fnt / static_cast<float>(n);
}

// Splits p into a side of the border (p / 8) and a step along it (p % 8). Each side starts at a
// corner and stops one short of the next, so no corner is returned twice: p = 8 gives 8, p = 10
// gives 9 * 2 + 8 = 26, p = 24 gives 72 and p = 31 gives 9, next to the start.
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
    // Lod 1 gives 0.95 and lod 3 gives 0.9875, so the skirt gets shallower along with the sectors.
    return 1.0f - 0.1f / static_cast<float>(IntPow(2, lod));
}

namespace {

constexpr int G = M2MeshSource::GRID_SIZE;
constexpr int ROW = G + 1;
constexpr size_t VERTEX_COUNT = M2MeshSource::VERTEX_COUNT;
constexpr size_t INDEX_COUNT = M2MeshSource::INDEX_COUNT;
constexpr size_t EXT_VERTEX_COUNT = M2MeshSource::EXT_VERTEX_COUNT;
constexpr size_t EXT_INDEX_COUNT = M2MeshSource::EXT_INDEX_COUNT;
// Room for the longest mesh name, so renaming a reused mesh allocates nothing.
constexpr size_t NAME_CAPACITY = 48;

// Two triangles per cell; with the grid layout of every face, (B - A) x (C - A) points away from the centre.
constexpr std::array<uint32_t, INDEX_COUNT> SurfaceIndices() {
    std::array<uint32_t, INDEX_COUNT> indices{};
    size_t n = 0;
    for (int j = 0; j < G; ++j) {
        for (int i = 0; i < G; ++i) {
            // The numbering must stay the same as in CreateSectorMesh, row i times 9 plus j. The
            // first cell yields 0, 1, 9 and 9, 1, 10, two triangles sharing the diagonal from 1 to
            // 9.
            const auto k = static_cast<uint32_t>(ROW * i + j);
            const uint32_t triangle[6] = {k, k + 1, k + ROW, k + ROW, k + 1, k + ROW + 1};
            for (const uint32_t index : triangle) {
                indices[n++] = index;
            }
        }
    }
    return indices;
}

// Two triangles per border step, facing away from the sector's middle.
constexpr std::array<uint32_t, EXT_INDEX_COUNT> SkirtIndices() {
    std::array<uint32_t, EXT_INDEX_COUNT> indices{};
    constexpr auto border = static_cast<uint32_t>(M2MeshSource::BORDER_COUNT);
    size_t n = 0;
    for (uint32_t p = 0; p < border; ++p) {
        // Border vertex p owns skirt vertices 2p (upper) and 2p + 1 (lower). The modulo closes the
        // ring: p = 31 gives q = 0 and the triangles 62, 63, 0 and 0, 63, 1.
        const uint32_t q = (p + 1) % border;
        const uint32_t triangle[6] = {2 * p, 2 * p + 1, 2 * q, 2 * q, 2 * p + 1, 2 * q + 1};
        for (const uint32_t index : triangle) {
            indices[n++] = index;
        }
    }
    return indices;
}

constexpr std::array<uint32_t, INDEX_COUNT> SURFACE_INDICES = SurfaceIndices();
constexpr std::array<uint32_t, EXT_INDEX_COUNT> SKIRT_INDICES = SkirtIndices();

std::shared_ptr<platform::Mesh> NewMesh() {
    auto mesh = std::make_shared<platform::Mesh>();
    mesh->Name.reserve(NAME_CAPACITY);
    return mesh;
}

void SetName(platform::Mesh& mesh, const char* prefix, int side, int lod, int lodx, int lody) {
    char name[NAME_CAPACITY];
    // snprintf stops at the buffer's size, so a name has at most 47 characters and fits the
    // capacity reserved in NewMesh.
    std::snprintf(name, sizeof(name), "%sS%dL%dX%dY%d", prefix, side, lod, lodx, lody);
    mesh.Name.assign(name);
}

// The channels a rebuild can write over without emptying the mesh first.
bool HasSurfaceLayout(const platform::Mesh& mesh, size_t vertexCount, size_t indexCount) {
    return mesh.Triangles().size() == indexCount && mesh.Vertices().size() == vertexCount &&
           mesh.Normals().size() == vertexCount && mesh.UV().size() == vertexCount &&
           mesh.UV2().size() == vertexCount && mesh.Tangents().size() == vertexCount;
}

// The channels an update rewrites or reads (uv2 stays as it is).
bool HasUpdatableLayout(const platform::Mesh& mesh, size_t vertexCount, size_t indexCount) {
    return mesh.Triangles().size() == indexCount && mesh.Vertices().size() == vertexCount &&
           mesh.Normals().size() == vertexCount && mesh.UV().size() == vertexCount &&
           mesh.Tangents().size() == vertexCount;
}

void SetAll(platform::Mesh& mesh, std::span<const glm::vec3> positions, std::span<const glm::vec3> normals,
            std::span<const glm::vec2> uv, std::span<const glm::vec2> uv2,
            std::span<const glm::vec4> tangents, std::span<const uint32_t> indices) {
    mesh.SetVertices(positions);
    mesh.SetNormals(normals);
    mesh.SetUV(uv);
    mesh.SetUV2(uv2);
    mesh.SetTangents(tangents);
    mesh.SetTriangles(indices);
    // The bounds depend on the positions, so they are recalculated once the new ones are in place.
    mesh.RecalculateBounds();
}

// A unit vector perpendicular to unit vector n, for vertices whose triangles give no tangent direction.
glm::vec3 AnyPerpendicular(const glm::vec3& n) {
    // The helper axis must not be nearly parallel to n, or the projection below would shrink
    // towards zero length and could not be normalised. For n = (1, 0, 0) the y axis is taken and
    // returned as it is.
    const glm::vec3 axis = std::fabs(n.x) < 0.9f ? glm::vec3(1.0f, 0.0f, 0.0f) : glm::vec3(0.0f, 1.0f, 0.0f);
    return glm::normalize(axis - n * glm::dot(n, axis));
}

}  // namespace

void M2MeshSource::CreateSectorMesh(M2Mesh& m2mesh, int side, int lod, int lodx, int lody, float cldExtends,
                                    const M2Textures* useTextures) {
    // The placement is checked before any mesh is touched, so a wrong set leaves the meshes as they were.
    float uvX = 0.0f;
    float uvY = 0.0f;
    float uvSize = 0.0f;
    PlaceUV(side, lod, lodx, lody, useTextures, uvX, uvY, uvSize);

    // Meshes are filled in place when their arrays already have the right sizes; otherwise they
    // are emptied first, so that no channel of an old size remains beside a new one. A missing
    // cloud mesh is made further down, just before it is filled.
    if (m2mesh.mesh && m2mesh.meshCld) {
        const bool reusable = HasSurfaceLayout(*m2mesh.mesh, VERTEX_COUNT, INDEX_COUNT) &&
                              m2mesh.meshCld->Vertices().size() == VERTEX_COUNT;
        if (!reusable) {
            m2mesh.mesh->Clear();
            m2mesh.meshCld->Clear();
        }
    } else {
        m2mesh.mesh = NewMesh();
        if (m2mesh.meshCld) {
            m2mesh.meshCld->Clear();
        }
    }

    // Only the placement is recorded here. The key, meshSource and texturesUV of the M2Mesh are
    // left for the caller to set.
    m2mesh.uvX = uvX;
    m2mesh.uvY = uvY;
    m2mesh.uvSize = uvSize;

    const SectorFaceRange range = FaceRange(lod, lodx, lody);
    // A face spans two units in u and v, so a sector is 2 wide at lod 0, 1 at lod 1 and 0.5 at lod
    // 2.
    const float step = 2.0f / static_cast<float>(IntPow(2, lod));
    for (int i = 0; i <= G; ++i) {
        for (int j = 0; j <= G; ++j) {
            const auto k = static_cast<size_t>(ROW * i + j);
            const glm::vec2 ab = GridFraction(side, i, j, G);
            // The point lies on the unit sphere around the origin, so the same vector serves as
            // position and normal, and scaling it by cldExtends gives the cloud shell.
            const glm::vec3 normal = SpherePoint(side, range.uLo + step * ab.x, range.vLo + step * ab.y);
            scratchNormals[k] = normal;
            scratchPositions[k] = normal;
            scratchCldPositions[k] = normal * cldExtends;
            // uv addresses the sector's part of a possibly coarser texture, while uv2 keeps the
            // plain fraction across the sector. With uvX 0.5 and uvSize 0.5, a fraction of 0.25
            // becomes 0.625.
            scratchUv[k] = glm::vec2(uvX + uvSize * ab.x, uvY + uvSize * ab.y);
            scratchUv2[k] = ab;
        }
    }
    std::copy(SURFACE_INDICES.begin(), SURFACE_INDICES.end(), scratchIndices.begin());
    // Tangents depend on the uv as well as the positions, so this has to follow the loop that
    // fills both.
    SolveTangents(scratchPositions, scratchNormals, scratchUv, scratchTangents, scratchIndices,
                  static_cast<int>(INDEX_COUNT), static_cast<int>(VERTEX_COUNT));

    platform::Mesh& surface = *m2mesh.mesh;
    SetName(surface, "M2Mesh", side, lod, lodx, lody);
    SetAll(surface, scratchPositions, scratchNormals, scratchUv, scratchUv2, scratchTangents, scratchIndices);

    if (!m2mesh.meshCld) {
        m2mesh.meshCld = NewMesh();
    }
    platform::Mesh& cloud = *m2mesh.meshCld;
    SetName(cloud, "M2MeshCld", side, lod, lodx, lody);
    // The cloud shell differs from the surface only in radius. Scaling about the centre turns no
    // direction, so normals and tangents are shared, as are uv and indices.
    SetAll(cloud, scratchCldPositions, scratchNormals, scratchUv, scratchUv2, scratchTangents,
           scratchIndices);
}

void M2MeshSource::UpdateSectorMesh(M2Mesh& m2mesh, int side, int lod, int lodx, int lody,
                                    const M2Textures* useTextures) {
    if (!m2mesh.mesh || !m2mesh.meshCld) {
        throw platform::InternalError("empty mesh cannot be updated");
    }
    platform::Mesh& surface = *m2mesh.mesh;
    platform::Mesh& cloud = *m2mesh.meshCld;
    // Positions, normals and indices are taken from the existing surface, so it must already be
    // complete. Both meshes are checked before anything is written.
    if (!HasUpdatableLayout(surface, VERTEX_COUNT, INDEX_COUNT) || cloud.Vertices().size() != VERTEX_COUNT) {
        throw platform::InternalError("mesh cannot be updated");
    }
    float uvX = 0.0f;
    float uvY = 0.0f;
    float uvSize = 0.0f;
    PlaceUV(side, lod, lodx, lody, useTextures, uvX, uvY, uvSize);
    // Stored only after PlaceUV has returned, so a set that does not fit throws and leaves the
    // recorded placement unchanged.
    m2mesh.uvX = uvX;
    m2mesh.uvY = uvY;
    m2mesh.uvSize = uvSize;

    for (int i = 0; i <= G; ++i) {
        for (int j = 0; j <= G; ++j) {
            const glm::vec2 ab = GridFraction(side, i, j, G);
            scratchUv[static_cast<size_t>(ROW * i + j)] = glm::vec2(uvX + uvSize * ab.x, uvY + uvSize * ab.y);
        }
    }
    // The mesh's own index list is copied out first: a channel cannot be set from its own storage.
    std::copy(surface.Triangles().begin(), surface.Triangles().end(), scratchIndices.begin());
    // The mesh's own positions and normals are read back here, so no sphere point has to be
    // computed again for a new placement.
    SolveTangents(surface.Vertices(), surface.Normals(), scratchUv, scratchTangents, scratchIndices,
                  static_cast<int>(INDEX_COUNT), static_cast<int>(VERTEX_COUNT));

    for (platform::Mesh* target : {&surface, &cloud}) {
        target->SetUV(scratchUv);
        target->SetTangents(scratchTangents);
        target->SetTriangles(scratchIndices);
        target->RecalculateBounds();
    }
}

void M2MeshSource::CreateSectorMeshExtension(M2Mesh& m2mesh, int lod) {
    // The skirt copies the surface's border, so that must be complete.
    if (!m2mesh.mesh) {
        throw platform::InternalError("empty mesh cannot be updated");
    }
    const platform::Mesh& surface = *m2mesh.mesh;
    if (!HasSurfaceLayout(surface, VERTEX_COUNT, INDEX_COUNT)) {
        throw platform::InternalError("mesh cannot be updated");
    }

    if (m2mesh.meshExt) {
        if (!HasSurfaceLayout(*m2mesh.meshExt, EXT_VERTEX_COUNT, EXT_INDEX_COUNT)) {
            m2mesh.meshExt->Clear();
        }
    } else {
        m2mesh.meshExt = NewMesh();
    }

    const float scale = SkirtScale(lod);
    // Each border vertex becomes a pair, the original point and the same point pulled towards the
    // centre. At lod 1 the lower one sits at 0.95 of the radius.
    for (int p = 0; p < BORDER_COUNT; ++p) {
        const auto k = static_cast<size_t>(BorderIndex(p));
        const auto top = static_cast<size_t>(2 * p);
        const size_t bottom = top + 1;
        const glm::vec3 position = surface.Vertices()[k];
        scratchExtPositions[top] = position;
        scratchExtPositions[bottom] = position * scale;
        // Both vertices of a pair carry the same normal, uv and tangent, so the skirt continues
        // the look of the edge it hangs from instead of being shaded as a wall.
        for (const size_t e : {top, bottom}) {
            scratchExtNormals[e] = surface.Normals()[k];
            scratchExtUv[e] = surface.UV()[k];
            scratchExtUv2[e] = surface.UV2()[k];
            scratchExtTangents[e] = surface.Tangents()[k];
        }
    }

    platform::Mesh& skirt = *m2mesh.meshExt;
    skirt.Name.assign("M2MeshExt");
    SetAll(skirt, scratchExtPositions, scratchExtNormals, scratchExtUv, scratchExtUv2, scratchExtTangents,
           SKIRT_INDICES);
}

void M2MeshSource::UpdateSectorMeshExtension(M2Mesh& m2mesh, int /*lod*/) {
    if (!m2mesh.meshExt || !m2mesh.mesh) {
        throw platform::InternalError("empty mesh cannot be updated");
    }
    const platform::Mesh& surface = *m2mesh.mesh;
    platform::Mesh& skirt = *m2mesh.meshExt;
    // Only the surface's uv and tangents are read, so only those are checked on it; the skirt must
    // already have its full layout because its positions, normals and uv2 stay as they are.
    if (!HasUpdatableLayout(skirt, EXT_VERTEX_COUNT, EXT_INDEX_COUNT) ||
        surface.UV().size() != VERTEX_COUNT || surface.Tangents().size() != VERTEX_COUNT) {
        throw platform::InternalError("mesh cannot be updated");
    }
    for (int p = 0; p < BORDER_COUNT; ++p) {
        const auto k = static_cast<size_t>(BorderIndex(p));
        for (const auto e : {static_cast<size_t>(2 * p), static_cast<size_t>(2 * p + 1)}) {
            scratchExtUv[e] = surface.UV()[k];
            scratchExtTangents[e] = surface.Tangents()[k];
        }
    }
    skirt.SetUV(scratchExtUv);
    skirt.SetTangents(scratchExtTangents);
    skirt.SetTriangles(SKIRT_INDICES);
    skirt.RecalculateBounds();
}

// Works in two passes: the first adds each triangle's uv directions to its three vertices, the
// second makes each vertex's sum perpendicular to its normal and of unit length. Vertices shared
// by several triangles thus get a blended tangent.
void M2MeshSource::SolveTangents(std::span<const glm::vec3> vertices, std::span<const glm::vec3> normals,
                                 std::span<const glm::vec2> uv, std::span<glm::vec4> tangents,
                                 std::span<const uint32_t> indices, int cntTotalIndices,
                                 int cntTotalVertices) {
    if (cntTotalVertices < 0 || cntTotalIndices < 0) {
        throw std::invalid_argument("cntTotalVertices");
    }
    const size_t vertexCount = static_cast<size_t>(cntTotalVertices);
    // Integer division drops an incomplete last triangle: 8 indices count as 2 triangles.
    const size_t triangleCount = static_cast<size_t>(cntTotalIndices) / 3;
    if (vertices.size() < vertexCount || normals.size() < vertexCount || uv.size() < vertexCount ||
        tangents.size() < vertexCount) {
        throw std::invalid_argument("vertices");
    }
    if (indices.size() < triangleCount * 3) {
        throw std::invalid_argument("indices");
    }

    // The accumulators are resized only when the vertex count changes. They still hold the sums of
    // the previous call, so they must be zeroed before adding.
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
        // A bad index throws before any tangent is written, since the output is filled only in the
        // second pass.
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

        // d is twice the signed uv area of the triangle. At zero there is no direction to solve
        // for, so r = 0 makes the triangle add nothing instead of dividing by zero.
        const float d = s1 * t2 - s2 * t1;
        const float r = d == 0.0f ? 0.0f : 1.0f / d;
        // Solves for the directions in which u and v grow. With edges (1, 0, 0) and (0, 1, 0) and
        // uv steps (0.5, 0) and (0, 0.5), d = 0.25 and r = 4, so sdir = (2, 0, 0) and tdir = (0,
        // 2, 0).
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
        // Removes the part of the summed direction that lies along the normal, leaving a vector in
        // the surface plane.
        glm::vec3 t = tan1Cache[a] - n * glm::dot(n, tan1Cache[a]);
        const float tLength = glm::length(t);
        // Vertices whose triangles all have zero uv area get some tangent in the surface plane rather than
        // NaN.
        t = tLength > 1e-12f ? t / tLength : AnyPerpendicular(n);
        // w records the handedness: -1 when the v direction runs along cross(n, t), +1 when it
        // runs against it. In the example above, with n = (0, 0, 1), the cross product is (0, 1,
        // 0) and w is -1.
        const float w = glm::dot(glm::cross(n, t), tan2Cache[a]) < 0.0f ? 1.0f : -1.0f;
        tangents[a] = glm::vec4(t, w);
    }
}

}  // namespace planet
