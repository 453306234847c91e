/*
 * Stores a box as centre and half-size and derives corners and full size on demand.
 */
#pragma once

#include <glm/vec3.hpp>

namespace platform {

// An axis-aligned box as centre and half-size.
struct Bounds {
    glm::vec3 Center{0.0f};
    glm::vec3 Extents{0.0f};

    glm::vec3 Min() const { return Center - Extents; }
    glm::vec3 Max() const { return Center + Extents; }
    glm::vec3 Size() const { return Extents * 2.0f; }

    // Expects min <= max on each axis: 0 and 4 give centre 2 and half-size 2.
    static Bounds FromMinMax(const glm::vec3& min, const glm::vec3& max) {
        return {(min + max) * 0.5f, (max - min) * 0.5f};
    }

    friend bool operator==(const Bounds&, const Bounds&) = default;
};

}  // namespace platform
