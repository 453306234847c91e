#pragma once

#include "engine/m2_model.h"
#include "platform/core/handle.h"

namespace planet {

// VR mode control. For now only the planet model to show when VR mode starts, chosen in the planet menu.
class VrController {
public:
    static M2Model* PlanetModel() { return planetModel.Get(); }
    static void PlanetModel(M2Model* model) { planetModel = model; }

private:
    static inline platform::Handle<M2Model> planetModel;
};

}  // namespace planet
