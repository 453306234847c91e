#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace platform {

class SceneObject;

// Position, rotation and scale of a scene object relative to its parent. World space is left-handed
// (x right, y up, z forward); matrices are column-vector glm::mat4 (world = M * local); a rotation acts as
// q * v. The world matrix is cached and recomputed only after this transform or an ancestor changed.
class Transform {
public:
    explicit Transform(SceneObject& object) : owner(&object) {}
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    SceneObject& Owner() const { return *owner; }
    // The parent's transform, or null at a root.
    Transform* Parent() const;
    // Moves the object under `parent` (null: to the root of its scene). With worldPositionStays the world
    // position, rotation and (approximately) scale are kept, otherwise the local values.
    void SetParent(Transform* parent, bool worldPositionStays = true);

    const glm::vec3& LocalPosition() const { return localPosition; }
    const glm::quat& LocalRotation() const { return localRotation; }
    const glm::vec3& LocalScale() const { return localScale; }
    void SetLocalPosition(const glm::vec3& position);
    void SetLocalRotation(const glm::quat& rotation);
    void SetLocalScale(const glm::vec3& scale);
    void SetLocalPositionAndRotation(const glm::vec3& position, const glm::quat& rotation);

    glm::vec3 Position() const;
    glm::quat Rotation() const;
    // World scale, ignoring any shear from rotated, non-uniformly scaled ancestors.
    glm::vec3 LossyScale() const;
    void SetPosition(const glm::vec3& position);
    void SetRotation(const glm::quat& rotation);
    void SetPositionAndRotation(const glm::vec3& position, const glm::quat& rotation);

    const glm::mat4& LocalToWorldMatrix() const;
    const glm::mat4& WorldToLocalMatrix() const;
    // Translate, rotate, scale of the local values only.
    glm::mat4 LocalMatrix() const;

    glm::vec3 TransformPoint(const glm::vec3& point) const;
    // Rotation only: unaffected by scale.
    glm::vec3 TransformDirection(const glm::vec3& direction) const;
    // Rotation and scale, no translation.
    glm::vec3 TransformVector(const glm::vec3& vector) const;
    glm::vec3 InverseTransformPoint(const glm::vec3& point) const;
    glm::vec3 InverseTransformDirection(const glm::vec3& direction) const;

    // World +z, +y and +x axes.
    glm::vec3 Forward() const;
    glm::vec3 Up() const;
    glm::vec3 Right() const;

private:
    friend class SceneObject;
    void MarkDirty();
    void Recompute() const;

    SceneObject* owner;
    glm::vec3 localPosition{0.0f};
    glm::quat localRotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 localScale{1.0f};
    mutable glm::mat4 localToWorld{1.0f};
    mutable glm::mat4 worldToLocal{1.0f};
    mutable glm::quat worldRotation{1.0f, 0.0f, 0.0f, 0.0f};
    // Invariant: a dirty transform has only dirty descendants, so marking can stop at the first dirty one.
    mutable bool dirty = true;
    mutable bool inverseDirty = true;
};

}  // namespace platform
