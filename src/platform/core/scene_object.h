#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/core/transform.h"

namespace platform {

class Engine;
class ObjectRange;
class Scene;

// Which objects a lookup visits: only those active in the hierarchy (a hidden object hides its subtree), or
// hidden ones too.
enum class Lookup { ShownOnly, IncludeHidden };

// A node of the scene: name, tag, layer, own active flag, parent, ordered children, a transform and
// components. Made by Scene::CreateObject / Engine::CreateObject or Instantiate and owned by its parent or
// its scene; Destroy takes effect at the end of the frame. Lookups run depth-first, preorder, in child order.
class SceneObject final : public Handled {
public:
    SceneObject(const SceneObject&) = delete;
    SceneObject& operator=(const SceneObject&) = delete;
    ~SceneObject() override;

    const std::string& Name() const { return name; }
    // Assigns into the existing string, so renaming a pooled object keeps its capacity.
    void SetName(std::string_view value) { name.assign(value); }
    const std::string& Tag() const { return tag; }
    void SetTag(std::string value) { tag = std::move(value); }
    bool CompareTag(std::string_view value) const { return tag == value; }
    int Layer() const { return layer; }
    void SetLayer(int value) { layer = value; }

    bool ActiveSelf() const { return activeSelf; }
    bool ActiveInHierarchy() const { return activeInHierarchy; }
    // Activation changes call OnCreate / OnEnable / OnDisable of the behaviours below at once.
    void SetActive(bool value);

    platform::Transform& Transform() { return transform; }
    const platform::Transform& Transform() const { return transform; }
    Scene& OwnerScene() const { return *scene; }
    Engine& OwnerEngine() const;

    SceneObject* Parent() const { return parent; }
    // Null parent: a root of this object's scene. Appends as the last child. Throws std::invalid_argument
    // ("parent") when the parent is this object or one of its descendants.
    void SetParent(SceneObject* newParent, bool worldPositionStays = true);
    std::size_t ChildCount() const { return children.size(); }
    SceneObject& Child(std::size_t index) const { return *children[index]; }
    ObjectRange Children() const;
    std::size_t SiblingIndex() const;
    void SetSiblingIndex(std::size_t index);
    // True for this object and its descendants.
    bool IsChildOf(const SceneObject& ancestor) const;
    bool IsDestroyRequested() const { return destroyRequested; }

    template <class T, class... Args>
    T& AddComponent(Args&&... args);
    template <class T>
    T* GetComponent() const;
    template <class T>
    void GetComponents(std::vector<T*>& out) const;
    template <class T>
    std::vector<T*> GetComponents() const;
    // This object first, then its descendants.
    template <class T>
    T* GetComponentInChildren(Lookup lookup = Lookup::ShownOnly) const;
    // The first T, in hierarchy order (this object first), whose object is named `objectName`: how a
    // widget finds the named parts of its own tree.
    template <class T>
    T* GetComponentInChildrenNamed(std::string_view objectName, Lookup lookup = Lookup::ShownOnly) const;
    // Clears `out`, then fills it in hierarchy order (this object first).
    template <class T>
    void GetComponentsInChildren(std::vector<T*>& out, Lookup lookup = Lookup::ShownOnly) const;
    // This object first, then its ancestors.
    template <class T>
    T* GetComponentInParent() const;
    std::size_t ComponentCount() const { return components.size(); }
    Component& ComponentAt(std::size_t index) const { return *components[index]; }

    // First descendant (not this object) with exactly this name.
    SceneObject* FindInChildren(std::string_view childName, Lookup lookup = Lookup::ShownOnly) const;
    // First direct child with exactly this name, shown or hidden.
    SceneObject* FindChild(std::string_view childName) const;

    // Calls visit(object) for this object and its descendants in preorder until it returns true; returns the
    // object it stopped at, or null.
    template <class F>
    SceneObject* VisitPreorder(F&& visit, Lookup lookup) const;

private:
    friend class Engine;
    friend class Scene;
    friend class Transform;
    SceneObject(std::string objectName, Scene& owner);
    void AttachComponent(std::unique_ptr<Component> component);
    std::vector<std::unique_ptr<SceneObject>>& Container();
    // Recomputes activeInHierarchy here and below where it changed.
    void UpdateActiveInHierarchy();
    void SetSceneRecursive(Scene& target);

    std::string name;
    std::string tag = "Untagged";
    int layer = 0;
    bool activeSelf = true;
    bool activeInHierarchy = false;
    bool destroyRequested = false;
    bool destroying = false;
    Scene* scene;
    SceneObject* parent = nullptr;
    std::vector<std::unique_ptr<SceneObject>> children;
    std::vector<std::unique_ptr<Component>> components;
    platform::Transform transform{*this};
};

// Iterates a list of owned objects as SceneObject&.
class ObjectRange {
public:
    using List = std::vector<std::unique_ptr<SceneObject>>;
    class Iterator {
    public:
        explicit Iterator(List::const_iterator at) : it(at) {}
        SceneObject& operator*() const { return **it; }
        SceneObject* operator->() const { return it->get(); }
        Iterator& operator++() {
            ++it;
            return *this;
        }
        bool operator==(const Iterator& other) const { return it == other.it; }

    private:
        List::const_iterator it;
    };
    explicit ObjectRange(const List& items) : list(&items) {}
    Iterator begin() const { return Iterator(list->begin()); }
    Iterator end() const { return Iterator(list->end()); }
    std::size_t size() const { return list->size(); }
    bool empty() const { return list->empty(); }
    SceneObject& operator[](std::size_t index) const { return *(*list)[index]; }

private:
    const List* list;
};

// Clones `original` with its subtree and components (names, order, active flags, local transforms kept) under
// `parent` (null: a root of the parent's, else the active scene). The clone's behaviours are created and
// enabled at once where active.
SceneObject& Instantiate(const SceneObject& original, SceneObject* parent = nullptr);
// Destroys the object with its subtree at the end of the frame; null is ignored.
void Destroy(SceneObject* object);
// Moves the object's root out of the active scene so scene loads keep it.
void DontDestroyOnLoad(SceneObject& object);

inline ObjectRange SceneObject::Children() const {
    return ObjectRange(children);
}

template <class T, class... Args>
T& SceneObject::AddComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>, "AddComponent needs a Component type");
    auto component = std::make_unique<T>(std::forward<Args>(args)...);
    T& result = *component;
    if constexpr (std::is_copy_constructible_v<T>) {
        component->cloneFunction = [](const Component& c) -> std::unique_ptr<Component> {
            return std::make_unique<T>(static_cast<const T&>(c));
        };
    }
    AttachComponent(std::move(component));
    return result;
}

template <class T>
T* SceneObject::GetComponent() const {
    for (const auto& component : components) {
        if (auto* found = dynamic_cast<T*>(component.get())) {
            return found;
        }
    }
    return nullptr;
}

template <class T>
void SceneObject::GetComponents(std::vector<T*>& out) const {
    out.clear();
    for (const auto& component : components) {
        if (auto* found = dynamic_cast<T*>(component.get())) {
            out.push_back(found);
        }
    }
}

template <class T>
std::vector<T*> SceneObject::GetComponents() const {
    std::vector<T*> out;
    GetComponents(out);
    return out;
}

template <class F>
SceneObject* SceneObject::VisitPreorder(F&& visit, Lookup lookup) const {
    if (lookup == Lookup::ShownOnly && !activeInHierarchy) {
        return nullptr;
    }
    auto* self = const_cast<SceneObject*>(this);
    if (visit(*self)) {
        return self;
    }
    for (std::size_t i = 0; i < children.size(); ++i) {
        if (SceneObject* found = children[i]->VisitPreorder(visit, lookup)) {
            return found;
        }
    }
    return nullptr;
}

template <class T>
T* SceneObject::GetComponentInChildren(Lookup lookup) const {
    T* result = nullptr;
    VisitPreorder(
        [&](SceneObject& object) {
            result = object.GetComponent<T>();
            return result != nullptr;
        },
        lookup);
    return result;
}

template <class T>
T* SceneObject::GetComponentInChildrenNamed(std::string_view objectName, Lookup lookup) const {
    T* result = nullptr;
    VisitPreorder(
        [&](SceneObject& object) {
            result = object.Name() == objectName ? object.GetComponent<T>() : nullptr;
            return result != nullptr;
        },
        lookup);
    return result;
}

template <class T>
void SceneObject::GetComponentsInChildren(std::vector<T*>& out, Lookup lookup) const {
    out.clear();
    VisitPreorder(
        [&](SceneObject& object) {
            for (const auto& component : object.components) {
                if (auto* found = dynamic_cast<T*>(component.get())) {
                    out.push_back(found);
                }
            }
            return false;
        },
        lookup);
}

template <class T>
T* SceneObject::GetComponentInParent() const {
    for (const SceneObject* at = this; at != nullptr; at = at->parent) {
        if (T* found = at->GetComponent<T>()) {
            return found;
        }
    }
    return nullptr;
}

}  // namespace platform
