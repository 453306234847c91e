#pragma once

#include "navigation/ulvex_engine.h"
#include "platform/core/handle.h"

#include <mutex>
#include <vector>

namespace planet {

class IPlanet;

// The planet menu on the root canvas "SelectObjectMenu": the application's version and one item per planet
// of the registry, each with a button that opens it in normal mode and one that opens it in VR mode.
class PlanetList : public UlvexEngine {
public:
    platform::Handle<platform::SceneObject> ContentPanel;
    platform::Handle<platform::SceneObject> ListItemTemplate;

    void OnStart() override;
    void UpdateItems();
    void AddItem(const IPlanet* planet);
    void HideMenu(const IPlanet& planet, bool vrMode);
    void CloseSelf();

    bool MouseIsOver() const { return mouseIsOver; }
    void MouseIsOver(bool value) { mouseIsOver = value; }
    const std::vector<platform::Handle<platform::SceneObject>>& Items() const { return items; }

    // Held while the items are rebuilt.
    static std::recursive_mutex& LockObject();

private:
    std::vector<platform::Handle<platform::SceneObject>> items;
    platform::Handle<platform::SceneObject> RootObject;
    bool mouseIsOver = false;
};

}  // namespace planet
