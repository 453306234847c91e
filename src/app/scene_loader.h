#pragma once

#include "navigation/ulvex_engine.h"

#include <string>

namespace planet {

// A button that sets the shared VR-mode flag and loads a scene. Its creation is UlvexEngine's.
class SceneLoader : public UlvexEngine {
public:
    std::string SceneName;
    bool EnableVrMode = false;

    void OnStart() override;
    void LoadScene();
};

}  // namespace planet
