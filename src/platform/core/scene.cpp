#include "platform/core/scene.h"

namespace platform {

Scene::Scene(std::string sceneName, Engine& owner) : name(std::move(sceneName)), engine(&owner) {}

// The engine has destroyed the roots (with their callbacks) before; anything left goes without them.
Scene::~Scene() = default;

SceneObject& Scene::CreateObject(std::string objectName, SceneObject* parent) {
    Scene& target = parent != nullptr ? *parent->scene : *this;
    std::unique_ptr<SceneObject> object(new SceneObject(std::move(objectName), target));
    SceneObject& created = *object;
    created.parent = parent;
    (parent != nullptr ? parent->children : target.roots).push_back(std::move(object));
    created.UpdateActiveInHierarchy();
    return created;
}

}  // namespace platform
