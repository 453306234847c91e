#pragma once

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace planet {

class M2Mesh;
class M2Textures;

// Builds everything geometric about a sector of the cube-sphere: its corners, its surface, cloud and skirt
// meshes, the placement of a (possibly coarser) texture set on it and the tangents for normal mapping. One
// per planet model; it keeps the tangent accumulators across calls so rebuilding allocates nothing.
class M2MeshSource {
public:
    // Cells per sector edge.
    static constexpr int GRID_SIZE = 8;
    // Vertices of one surface mesh, (G + 1)^2.
    static constexpr int VERTEX_COUNT = (GRID_SIZE + 1) * (GRID_SIZE + 1);
    // Indices of one surface mesh, two triangles per cell.
    static constexpr int INDEX_COUNT = 6 * GRID_SIZE * GRID_SIZE;
    // Surface vertices along the border, and the skirt built from them.
    static constexpr int BORDER_COUNT = 4 * GRID_SIZE;
    static constexpr int EXT_VERTEX_COUNT = 8 * GRID_SIZE;
    static constexpr int EXT_INDEX_COUNT = 24 * GRID_SIZE;

    std::vector<glm::vec3> tan1Cache;
    std::vector<glm::vec3> tan2Cache;

    // Meshes exist at any depth.
    bool HasLod(int lod) const;
    static int IntPow(int n, int p);

    // corners[0] = (u_lo, v_lo), [1] = (u_hi, v_lo), [2] = (u_lo, v_hi), [3] = (u_hi, v_hi) on the unit
    // sphere.
    void CreateSectorCorners(std::array<glm::vec3, 4>& corners, int side, int lod, int lodx, int lody) const;

    // Lower-left corner and width of the sector inside the texture of `useTextures` (the sector's own set or
    // an ancestor's), in that texture's units.
    void PrepareUV(int side, int lod, int lodx, int lody, const M2Textures* useTextures, float& uvX,
                   float& uvY, float& uvSize) const;
    // The same for a texture set given by its key.
    static void PrepareUV(int side, int lod, int lodx, int lody, int sideT, int lodT, int xT, int yT,
                          float& uvX, float& uvY, float& uvSize);
    // As PrepareUV, with no set at all (a sector drawn in the default colours) placed as its own.
    void PlaceUV(int side, int lod, int lodx, int lody, const M2Textures* useTextures, float& uvX, float& uvY,
                 float& uvSize) const;

    // Builds the surface and cloud meshes of a sector into `m2mesh`, reusing its meshes and arrays.
    void CreateSectorMesh(M2Mesh& m2mesh, int side, int lod, int lodx, int lody, float cldExtends,
                          const M2Textures* useTextures);
    // Rewrites uv and tangents of both meshes for a new texture placement; leaves the meshes untouched on
    // failure.
    void UpdateSectorMesh(M2Mesh& m2mesh, int side, int lod, int lodx, int lody,
                          const M2Textures* useTextures);

    // Builds the skirt hanging from the surface mesh's border towards the centre.
    void CreateSectorMeshExtension(M2Mesh& m2mesh, int lod);
    // Copies the surface mesh's border uv and tangents onto the skirt.
    void UpdateSectorMeshExtension(M2Mesh& m2mesh, int lod);

    // Per-triangle tangent accumulation; writes (t, w) for the first cntTotalVertices vertices.
    void SolveTangents(std::span<const glm::vec3> vertices, std::span<const glm::vec3> normals,
                       std::span<const glm::vec2> uv, std::span<glm::vec4> tangents,
                       std::span<const uint32_t> indices, int cntTotalIndices, int cntTotalVertices);

    // Surface mesh index of border vertex p (0..31), walking the border once around.
    static int BorderIndex(int p);
    // Radius factor of the skirt's lower edge at `lod`: 0.9 at lod 0, its depth halving per level.
    static float SkirtScale(int lod);

private:
    // Working copies of one sector's channels, filled here and copied into the meshes' own storage, so a
    // rebuild allocates nothing.
    std::array<glm::vec3, VERTEX_COUNT> scratchPositions{};
    std::array<glm::vec3, VERTEX_COUNT> scratchCldPositions{};
    std::array<glm::vec3, VERTEX_COUNT> scratchNormals{};
    std::array<glm::vec2, VERTEX_COUNT> scratchUv{};
    std::array<glm::vec2, VERTEX_COUNT> scratchUv2{};
    std::array<glm::vec4, VERTEX_COUNT> scratchTangents{};
    std::array<uint32_t, INDEX_COUNT> scratchIndices{};
    std::array<glm::vec3, EXT_VERTEX_COUNT> scratchExtPositions{};
    std::array<glm::vec3, EXT_VERTEX_COUNT> scratchExtNormals{};
    std::array<glm::vec2, EXT_VERTEX_COUNT> scratchExtUv{};
    std::array<glm::vec2, EXT_VERTEX_COUNT> scratchExtUv2{};
    std::array<glm::vec4, EXT_VERTEX_COUNT> scratchExtTangents{};
};

}  // namespace planet
