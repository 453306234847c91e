#pragma once

#include <glm/vec3.hpp>

#include <cstdint>
#include <limits>

namespace platform {

class BoxCollider;
class SceneObject;

struct RaycastHit {
    BoxCollider* Collider = nullptr;
    // World space.
    glm::vec3 Point{0.0f};
    glm::vec3 Normal{0.0f};
    float Distance = 0.0f;
    SceneObject* Object() const;
};

// Ray casts against the enabled box colliders of objects shown in the hierarchy.
class Physics {
public:
    static constexpr uint32_t ALL_LAYERS = ~0u;

    // The nearest box the ray enters within maxDistance (world units along the normalised direction), on
    // objects whose layer is in layerMask. A box the ray starts inside is not hit. False (hit untouched)
    // when nothing is hit or the direction is zero.
    static bool Raycast(glm::vec3 origin, glm::vec3 direction, RaycastHit& hit,
                        float maxDistance = std::numeric_limits<float>::infinity(),
                        uint32_t layerMask = ALL_LAYERS);
};

}  // namespace platform
