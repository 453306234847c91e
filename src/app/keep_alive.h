#pragma once

#include "platform/core/behaviour.h"
#include "platform/core/handle.h"

namespace planet {

// Keeps its object across scene loads; a copy that comes with a later load of the same scene removes itself,
// so the first one created lives on.
class DontDestroyThis : public platform::Behaviour {
public:
    void OnCreate() override;
};

// One slot for every object that carries it: the first object lives on across loads, any later one (of
// whatever kind) is destroyed.
class Singleton : public platform::Behaviour {
public:
    void OnCreate() override;

    // For tests: forgets the registered object.
    static void Reset() { _instance = {}; }

private:
    static inline platform::Handle<Singleton> _instance;
};

}  // namespace planet
