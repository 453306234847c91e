/*
 * Looks through the scene for the tagged root, then collects the models beneath it; the caller's
 * vector is emptied first, so a missing root gives an empty result, not the previous one.
 */
#include "engine/planet_models.h"

#include "engine/m2_model.h"
#include "services/scene_names.h"
#include "platform/core/engine.h"

namespace planet {

void FindPlanetModels(std::vector<M2Model*>& out) {
    out.clear();
    platform::SceneObject* root = nullptr;
    platform::Engine::Current().VisitAll(
        [&](platform::SceneObject& object) {
            if (object.CompareTag(ModelNames::PlanetModelRootTag)) {
                root = &object;
            }
            return root != nullptr;
        },
        platform::Lookup::IncludeHidden);
    if (root != nullptr) {
        root->GetComponentsInChildren(out, platform::Lookup::IncludeHidden);
    }
}

}  // namespace planet
