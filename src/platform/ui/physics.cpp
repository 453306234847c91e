/*
 * Finds the nearest box along a ray by testing each eligible collider in its own local space,
 * where the box is axis-aligned. Raycast takes the ray into that space, Enter intersects it there,
 * and the hit point and normal are brought back to world space for comparison and output.
 */
#include "platform/ui/physics.h"

#include "platform/core/scene_object.h"
#include "platform/ui/box_collider.h"

#include <glm/geometric.hpp>
#include <glm/mat4x4.hpp>

#include <cmath>

namespace platform {

SceneObject* RaycastHit::Object() const {
    return Collider != nullptr ? &Collider->Owner() : nullptr;
}

namespace {

// Entry parameter of a local ray into an axis-aligned box and the entry face's local normal; false when it
// misses or starts inside.
bool Enter(glm::vec3 origin, glm::vec3 direction, glm::vec3 lo, glm::vec3 hi, float& t, glm::vec3& normal) {
    // Intersects the ray with three pairs of parallel planes: the latest entry and the earliest
    // exit bound the part inside the box. If x gives 2..4 and y gives 1..3, the ray is inside from
    // 2 to 3 and came in through an x face.
    float tNear = -std::numeric_limits<float>::infinity();
    float tFar = std::numeric_limits<float>::infinity();
    int axisNear = -1;
    for (int a = 0; a < 3; ++a) {
        // A ray parallel to this pair of planes never crosses them, so it either misses outright
        // or the axis sets no bound. Dividing by zero here could yield NaN.
        if (direction[a] == 0.0f) {
            if (origin[a] < lo[a] || origin[a] > hi[a]) {
                return false;
            }
            continue;
        }
        float t0 = (lo[a] - origin[a]) / direction[a];
        float t1 = (hi[a] - origin[a]) / direction[a];
        if (t0 > t1) {
            std::swap(t0, t1);
        }
        if (t0 > tNear) {
            tNear = t0;
            axisNear = a;
        }
        tFar = std::min(tFar, t1);
        if (tNear > tFar) {
            return false;
        }
    }
    // No axis set an entry when the direction is zero on all three. A negative entry means the box
    // is behind the ray or around its origin; an origin exactly on the entry face gives 0 and
    // counts.
    if (axisNear < 0 || tNear < 0.0f) {
        return false;
    }
    t = tNear;
    normal = glm::vec3(0.0f);
    normal[axisNear] = direction[axisNear] > 0.0f ? -1.0f : 1.0f;
    return true;
}

}  // namespace

bool Physics::Raycast(glm::vec3 origin, glm::vec3 direction, RaycastHit& hit, float maxDistance,
                      uint32_t layerMask) {
    const float length = glm::length(direction);
    // Written as a negation so that a NaN length is rejected too.
    if (!(length > 0.0f)) {
        return false;
    }
    const glm::vec3 dir = direction / length;
    bool found = false;
    float best = maxDistance;
    for (BoxCollider* collider : BoxCollider::All()) {
        if (!collider->Enabled() || !collider->IsAttached()) {
            continue;
        }
        const SceneObject& object = collider->Owner();
        // The layer number selects one mask bit: layer 3 needs the bit of value 8. It must lie in
        // 0..31 for the shift to be valid.
        if (!object.ActiveInHierarchy() || (layerMask & (1u << static_cast<unsigned>(object.Layer()))) == 0) {
            continue;
        }
        const glm::mat4& toLocal = object.Transform().WorldToLocalMatrix();
        const glm::vec3 localOrigin = glm::vec3(toLocal * glm::vec4(origin, 1.0f));
        // With w = 0 the translation does not apply. The result is not normalised, so t still
        // measures world distance: in a box scaled by 2, a face 10 units away is 5 local units
        // away, the local direction has length 0.5, and t is 10.
        const glm::vec3 localDir = glm::vec3(toLocal * glm::vec4(dir, 0.0f));
        // The absolute value keeps lo below hi for a negative size, which the parallel test in
        // Enter needs.
        const glm::vec3 half = 0.5f * glm::abs(collider->Size());
        const glm::vec3 c = collider->Center();
        float t = 0.0f;
        glm::vec3 localNormal;
        if (!Enter(localOrigin, localDir, c - half, c + half, t, localNormal)) {
            continue;
        }
        const glm::mat4& toWorld = object.Transform().LocalToWorldMatrix();
        const glm::vec3 point = glm::vec3(toWorld * glm::vec4(localOrigin + t * localDir, 1.0f));
        const float distance = glm::dot(point - origin, dir);
        // A box exactly at maxDistance counts, and of two equally near boxes the later one wins.
        // `hit` is written only here, so a miss leaves it alone.
        if (distance <= best) {
            best = distance;
            found = true;
            hit.Collider = collider;
            hit.Point = point;
            hit.Distance = distance;
            // Normals go through the inverse transpose so that scaled boxes keep them perpendicular.
            hit.Normal = glm::normalize(glm::vec3(glm::transpose(toLocal) * glm::vec4(localNormal, 0.0f)));
        }
    }
    return found;
}

}  // namespace platform
