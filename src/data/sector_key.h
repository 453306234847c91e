#pragma once

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace planet {

// The key of a sector: cube face, depth in the face's quad-tree, column (grows with u) and row (0 at the top,
// the largest v). It names a sector, its meshes, its render object, its texture set and its cache record.
struct SectorKey {
    int side = 0;
    int lod = 0;
    int lodx = 0;
    int lody = 0;

    friend bool operator==(const SectorKey&, const SectorKey&) = default;
};

// The square a sector covers on its face, in face coordinates (each face is -1 <= u, v <= 1).
struct SectorFaceRange {
    float uLo = 0.0f;
    float uHi = 0.0f;
    float vLo = 0.0f;
    float vHi = 0.0f;
};

// n to the power p: 1 for p <= 0, else n multiplied p times.
int IntPow(int n, int p);

// 2^lod sectors per face edge, each 2/2^lod wide. The bounds are exact in float down to very deep levels,
// so neighbours share their edge values bit for bit.
SectorFaceRange FaceRange(int lod, int lodx, int lody);

// The point of the cube [-1, 1]^3 that face point (u, v) of `side` stands for.
glm::vec3 CubePoint(int side, float u, float v);

// The cube point of (u, v) projected onto the unit sphere.
glm::vec3 SpherePoint(int side, float u, float v);

// The fractional position (a along u, b along v, both 0..1) of grid vertex (i, j) of a sector mesh with
// `gridSize` cells per edge. Faces 1 and 3 run their grid the other way round so that every face's
// triangles wind outward with the same index pattern.
glm::vec2 GridFraction(int side, int i, int j, int gridSize);

}  // namespace planet
