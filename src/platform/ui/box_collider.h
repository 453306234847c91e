#pragma once

#include "platform/core/component.h"
#include "platform/render/registered.h"

#include <glm/vec3.hpp>

#include <optional>

namespace platform {

// A box in its object's local space for ray casts: Center and Size in local units. Without a size of its
// own, a collider on a UI object takes the object's rect (canvas units, which is the object's local space on
// a world-space canvas) and THICKNESS in depth; elsewhere it is a unit cube.
class BoxCollider : public Component, public Registered<BoxCollider> {
public:
    static constexpr float THICKNESS = 1.0f;

    using Registered<BoxCollider>::All;

    glm::vec3 Center() const { return center; }
    void SetCenter(glm::vec3 value) { center = value; }
    glm::vec3 Size() const;
    void SetSize(glm::vec3 value) { size = value; }
    // Back to following the rect (or the unit cube).
    void ResetSize() { size.reset(); }
    bool Enabled() const { return enabled; }
    void SetEnabled(bool value) { enabled = value; }

private:
    glm::vec3 center{0.0f};
    std::optional<glm::vec3> size;
    bool enabled = true;
};

}  // namespace platform
