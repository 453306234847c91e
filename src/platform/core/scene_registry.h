#pragma once

#include <functional>
#include <string>

namespace platform {

class Scene;

// Scene builders by name, process-wide. A builder fills the fresh, empty scene it is given; behaviours added
// while it runs are created and enabled only after it returns, so they see the whole scene.
class SceneRegistry {
public:
    using Builder = std::function<void(Scene&)>;

    // Registers or replaces the builder for `name`.
    static void Register(const std::string& name, Builder builder);
    static bool Contains(const std::string& name);
    // Null when `name` is not registered.
    static const Builder* Find(const std::string& name);
};

}  // namespace platform
