#pragma once

#include <string>
#include <utility>

#include "platform/core/async_operation.h"

namespace platform {

// A scene load requested with Engine::LoadSceneAsync; done once the new scene has replaced the old one and
// its behaviours have been created and enabled.
class SceneLoadOperation : public AsyncOperation {
public:
    explicit SceneLoadOperation(std::string name) : sceneName(std::move(name)) {}
    bool IsDone() const override { return done; }
    const std::string& SceneName() const { return sceneName; }

private:
    friend class Engine;
    std::string sceneName;
    bool done = false;
};

}  // namespace platform
