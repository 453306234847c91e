#pragma once

namespace platform {

class Mesh;

// Fills `mesh` with a latitude-longitude sphere about the origin: (slices + 1) × (stacks + 1) vertices (the
// seam column doubled), outward normals, uv with u = (longitude + 180°) / 360° and v = (latitude + 90°) /
// 180° (v up), tangents along increasing u, and triangles that are front faces seen from outside. The point
// at latitude φ and longitude λ is radius × (−cos φ sin λ, sin φ, cos φ cos λ). Throws std::invalid_argument
// for fewer than 3 slices or 2 stacks.
void BuildUvSphere(Mesh& mesh, int slices, int stacks, float radius);

}  // namespace platform
