/*
 * Turns a sector's place on a cube face into face coordinates, and those into points on the cube
 * and the unit sphere, with no shared state.
 */
#include "data/sector_key.h"

#include <glm/geometric.hpp>

#include <algorithm>

namespace planet {

int IntPow(int n, int p) {
    int result = 1;
    for (int k = 0; k < p; ++k) {
        result *= n;
    }
    return result;
}

SectorFaceRange FaceRange(int lod, int lodx, int lody) {
    const float n = static_cast<float>(IntPow(2, lod));
    const float step = 2.0f / n;
    SectorFaceRange r;
    r.uLo = -1.0f + 2.0f * static_cast<float>(lodx) / n;
    r.uHi = r.uLo + step;
    // Rows count down from the largest v. For lod 2, lodx 1, lody 0, n is 4 and step 0.5, so u
    // runs from -0.5 to 0 and v from 0.5 to 1.
    r.vLo = -1.0f + 2.0f * (n - 1.0f - static_cast<float>(lody)) / n;
    r.vHi = r.vLo + step;
    return r;
}

glm::vec3 CubePoint(int side, float u, float v) {
    switch (side) {
        case 0:
            return {-u, 1.0f, -v};
        case 1:
            return {1.0f, v, u};
        case 2:
            return {-u, v, 1.0f};
        case 3:
            return {-1.0f, v, -u};
        case 4:
            return {-u, -1.0f, v};
        // Side 5 and any number outside 0 to 5 end here.
        default:
            return {-u, -v, -1.0f};
    }
}

glm::vec3 SpherePoint(int side, float u, float v) {
    return glm::normalize(CubePoint(side, u, v));
}

glm::vec2 GridFraction(int side, int i, int j, int gridSize) {
    const float g = static_cast<float>(gridSize);
    const float fi = static_cast<float>(i) / g;
    const float fj = static_cast<float>(j) / g;
    // Vertex (0, 0) becomes (1, 1) on side 0 but (1, 0) on side 1, where j drives a and i drives
    // b.
    glm::vec2 ab = (side == 1 || side == 3) ? glm::vec2(1.0f - fj, fi) : glm::vec2(1.0f - fi, 1.0f - fj);
    ab.x = std::clamp(ab.x, 0.0f, 1.0f);
    ab.y = std::clamp(ab.y, 0.0f, 1.0f);
    return ab;
}

}  // namespace planet
