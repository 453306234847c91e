/*
 * Both behaviours decide in OnCreate whether their object stays: one counts live instances, the
 * other checks a shared handle.
 */
#include "app/keep_alive.h"

#include "platform/core/engine.h"

#include <vector>

namespace planet {

void DontDestroyThis::OnCreate() {
    platform::SceneObject& self = Owner();
    platform::DontDestroyOnLoad(self);
    std::vector<DontDestroyThis*> all;
    platform::Engine::Current().FindObjectsOfType(all);
    if (all.size() > 1) {
        platform::Destroy(&self);
    }
}

void Singleton::OnCreate() {
    const Singleton* registered = _instance.Get();
    // Finding itself or a neighbour on the same object registered is no conflict.
    if (registered != nullptr && &registered->Owner() != &Owner()) {
        platform::Destroy(&Owner());
        return;
    }
    _instance = this;
    platform::DontDestroyOnLoad(Owner());
}

}  // namespace planet
