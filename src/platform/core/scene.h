#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/scene_object.h"

namespace platform {

class Engine;

// A set of root objects with a name: the active scene (replaced by each load) or the engine's kept-alive set.
class Scene {
public:
    Scene(std::string sceneName, Engine& owner);
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;
    ~Scene();

    const std::string& Name() const { return name; }
    Engine& OwnerEngine() const { return *engine; }

    // A new active object, last child of `parent` (which may belong to another scene: the object then joins
    // that scene) or last root of this scene.
    SceneObject& CreateObject(std::string objectName, SceneObject* parent = nullptr);

    ObjectRange RootObjects() const { return ObjectRange(roots); }
    std::size_t RootCount() const { return roots.size(); }
    SceneObject& Root(std::size_t index) const { return *roots[index]; }

private:
    friend class Engine;
    friend class SceneObject;
    std::string name;
    Engine* engine;
    std::vector<std::unique_ptr<SceneObject>> roots;
};

}  // namespace platform
