/*
 * Keeps the object tree consistent: an object is owned by its parent's child list or, without a
 * parent, by its scene's root list, and Container picks between the two. Moving, reordering and
 * index queries all work on that list. SetActive and SetParent change the node's own state first
 * and then report to the engine, which they reach through the scene. Searches walk the same child
 * lists in order.
 */
#include "platform/core/scene_object.h"

#include "platform/core/engine.h"
#include "platform/core/scene.h"

#include <algorithm>
#include <stdexcept>

namespace platform {

SceneObject::SceneObject(std::string objectName, Scene& owner) : name(std::move(objectName)), scene(&owner) {}

SceneObject::~SceneObject() = default;

Engine& SceneObject::OwnerEngine() const {
    return scene->OwnerEngine();
}

void SceneObject::SetActive(bool value) {
    if (activeSelf == value) {
        return;
    }
    activeSelf = value;
    OwnerEngine().ActivationChanged(*this);
}

std::vector<std::unique_ptr<SceneObject>>& SceneObject::Container() {
    return parent != nullptr ? parent->children : scene->roots;
}

// An object is active when its own flag is set, it is not being destroyed and its parent is
// active. Children depend on this object only through activeInHierarchy, so an unchanged value
// ends the recursion. Hiding a parent turns a child's result false but leaves its activeSelf true,
// so showing the parent brings it back.
void SceneObject::UpdateActiveInHierarchy() {
    bool parentActive = parent == nullptr || parent->activeInHierarchy;
    bool value = activeSelf && !destroying && parentActive;
    if (value == activeInHierarchy) {
        return;
    }
    activeInHierarchy = value;
    for (std::size_t i = 0; i < children.size(); ++i) {
        children[i]->UpdateActiveInHierarchy();
    }
}

void SceneObject::SetSceneRecursive(Scene& target) {
    scene = &target;
    for (auto& child : children) {
        child->SetSceneRecursive(target);
    }
}

void SceneObject::SetParent(SceneObject* newParent, bool worldPositionStays) {
    // Passing the current parent changes nothing, not even the sibling order.
    if (newParent == parent) {
        return;
    }
    // Would otherwise make a cycle in which the subtree owns itself.
    if (newParent != nullptr && newParent->IsChildOf(*this)) {
        throw std::invalid_argument("parent");
    }
    // The world pose depends on the ancestors, so it is read before the parent changes.
    glm::vec3 worldPosition = transform.Position();
    glm::quat worldRotation = transform.Rotation();
    glm::vec3 worldScale = transform.LossyScale();

    auto& from = Container();
    auto it = std::find_if(from.begin(), from.end(), [this](const auto& p) { return p.get() == this; });
    // Ownership is taken out first; erasing the slot then removes an empty pointer and does not
    // destroy the object.
    std::unique_ptr<SceneObject> self = std::move(*it);
    from.erase(it);
    // Must come between the two Container calls, as the parent decides which list is returned.
    // With a null parent the object stays in its present scene.
    parent = newParent;
    Scene& target = newParent != nullptr ? *newParent->scene : *scene;
    if (&target != scene) {
        SetSceneRecursive(target);
    }
    Container().push_back(std::move(self));

    if (worldPositionStays) {
        if (newParent != nullptr) {
            const platform::Transform& p = newParent->transform;
            transform.localPosition = glm::vec3(p.WorldToLocalMatrix() * glm::vec4(worldPosition, 1.0f));
            transform.localRotation = glm::normalize(glm::inverse(p.Rotation()) * worldRotation);
            glm::vec3 parentScale = p.LossyScale();
            for (int i = 0; i < 3; ++i) {
                // A zero parent scale cannot be divided out, so that axis keeps its local scale.
                // Otherwise a world scale of 6 under a parent scale of 3 gives 2.
                if (parentScale[i] != 0.0f) {
                    transform.localScale[i] = worldScale[i] / parentScale[i];
                }
            }
        } else {
            transform.localPosition = worldPosition;
            transform.localRotation = worldRotation;
            transform.localScale = worldScale;
        }
    }
    // Needed even when the local values are kept, since they now apply under another parent.
    transform.MarkDirty();
    OwnerEngine().ActivationChanged(*this);
}

std::size_t SceneObject::SiblingIndex() const {
    auto& list = const_cast<SceneObject*>(this)->Container();
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i].get() == this) {
            return i;
        }
    }
    return 0;
}

void SceneObject::SetSiblingIndex(std::size_t index) {
    auto& list = Container();
    std::size_t from = SiblingIndex();
    // Too large an index means last place. The list holds at least this object, so size - 1 cannot
    // wrap.
    std::size_t to = std::min(index, list.size() - 1);
    auto first = list.begin();
    // Rotating shifts the objects in between by one and keeps their order. In A B C D, moving A
    // from 0 to 2 gives B C A D; moving D from 3 to 1 gives A D B C.
    if (from < to) {
        std::rotate(first + static_cast<std::ptrdiff_t>(from), first + static_cast<std::ptrdiff_t>(from) + 1,
                    first + static_cast<std::ptrdiff_t>(to) + 1);
    } else if (to < from) {
        std::rotate(first + static_cast<std::ptrdiff_t>(to), first + static_cast<std::ptrdiff_t>(from),
                    first + static_cast<std::ptrdiff_t>(from) + 1);
    }
}

bool SceneObject::IsChildOf(const SceneObject& ancestor) const {
    for (const SceneObject* at = this; at != nullptr; at = at->parent) {
        if (at == &ancestor) {
            return true;
        }
    }
    return false;
}

void SceneObject::AttachComponent(std::unique_ptr<Component> component) {
    // The owner is set and the component stored before the engine is told about it.
    component->owner = this;
    Component& added = *component;
    components.push_back(std::move(component));
    OwnerEngine().ComponentAdded(added);
}

// Searches one child's whole subtree before the next child, so a deep match under the first child
// wins over a direct child further on.
SceneObject* SceneObject::FindInChildren(std::string_view childName, Lookup lookup) const {
    for (std::size_t i = 0; i < children.size(); ++i) {
        SceneObject* found =
            children[i]->VisitPreorder([&](SceneObject& object) { return object.name == childName; }, lookup);
        if (found != nullptr) {
            return found;
        }
    }
    return nullptr;
}

SceneObject* SceneObject::FindChild(std::string_view childName) const {
    for (const auto& child : children) {
        if (child->name == childName) {
            return child.get();
        }
    }
    return nullptr;
}

// The engine is taken from the original, as the parent may be null.
SceneObject& Instantiate(const SceneObject& original, SceneObject* parent) {
    return original.OwnerEngine().Instantiate(original, parent);
}

void Destroy(SceneObject* object) {
    if (object != nullptr) {
        object->OwnerEngine().Destroy(object);
    }
}

void DontDestroyOnLoad(SceneObject& object) {
    object.OwnerEngine().DontDestroyOnLoad(object);
}

}  // namespace platform
