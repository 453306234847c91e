#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "platform/core/handle.h"
#include "platform/core/transform.h"

namespace platform {

class Behaviour;
class CloneMap;
class SceneObject;

// A part attached to a scene object and owned by it. Added with SceneObject::AddComponent<T>(args...).
// Cloning (Instantiate) copy-constructs the component through the type it was added as; a component that
// holds references into its own object tree maps them to the clone's in RemapReferences.
class Component : public Handled {
public:
    Component() = default;
    // The copy belongs to no object yet.
    Component(const Component& other);
    ~Component() override = default;

    SceneObject& Owner() const { return *owner; }
    // False only while the component is being constructed or cloned.
    bool IsAttached() const { return owner != nullptr; }
    // Derived classes that name the Transform type must qualify it: platform::Transform.
    platform::Transform& Transform() const;

    // A new, unattached copy. The default copy-constructs the type given to AddComponent, and throws
    // NotSupportedError when that type is not copy-constructible.
    virtual std::unique_ptr<Component> Clone() const;
    // Called on every component of a fresh clone after the whole tree was copied.
    virtual void RemapReferences(const CloneMap& map) { (void)map; }

    virtual Behaviour* AsBehaviour() { return nullptr; }

private:
    friend class Engine;
    friend class SceneObject;
    using CloneFunction = std::unique_ptr<Component> (*)(const Component&);
    SceneObject* owner = nullptr;
    CloneFunction cloneFunction = nullptr;
};

// Originals of a cloned tree (objects and components) to their clones. Anything outside the cloned tree maps
// to itself, so references to shared objects are kept.
class CloneMap {
public:
    template <class T>
    T* Map(T* original) const {
        if (original == nullptr) {
            return nullptr;
        }
        Handled* clone = Find(original);
        return clone != nullptr ? static_cast<T*>(clone) : original;
    }
    template <class T>
    Handle<T> Map(const Handle<T>& original) const {
        return Handle<T>(Map(original.Get()));
    }

    void Add(const Handled* original, Handled* clone) { pairs.emplace_back(original, clone); }
    // Sorts the pairs for lookup; call once after the last Add.
    void Seal();

private:
    Handled* Find(const Handled* original) const;
    std::vector<std::pair<const Handled*, Handled*>> pairs;
};

}  // namespace platform
