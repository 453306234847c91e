#include "platform/ui/box_collider.h"

#include "platform/core/scene_object.h"
#include "platform/render/component_registry.h"
#include "platform/ui/rect_transform.h"

namespace platform {

BoxCollider::BoxCollider() {
    ComponentRegistry<BoxCollider>::Add(this);
}

BoxCollider::BoxCollider(const BoxCollider& other)
    : Component(other), center(other.center), size(other.size), enabled(other.enabled) {
    ComponentRegistry<BoxCollider>::Add(this);
}

BoxCollider::~BoxCollider() {
    ComponentRegistry<BoxCollider>::Remove(this);
}

const std::vector<BoxCollider*>& BoxCollider::All() {
    return ComponentRegistry<BoxCollider>::All();
}

glm::vec3 BoxCollider::Size() const {
    if (size) {
        return *size;
    }
    if (IsAttached()) {
        if (const RectTransform* rt = Owner().GetComponent<RectTransform>()) {
            const Rect& r = rt->CanvasRect();
            return {r.w, r.h, THICKNESS};
        }
    }
    return glm::vec3(1.0f);
}

}  // namespace platform
