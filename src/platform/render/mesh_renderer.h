#pragma once

#include "platform/core/component.h"
#include "platform/render/registered.h"
#include "platform/render/shadow_casting.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace platform {

class Material;
class MeshFilter;

// Draws the mesh of its object's MeshFilter with its materials (one per submesh; the first serves a single
// triangle list), on its object's layer, in each material's render queue.
class MeshRenderer : public Component, public Registered<MeshRenderer> {
public:
    MeshRenderer();
    // Clones share the materials.
    MeshRenderer(const MeshRenderer&) = default;

    // Every live mesh renderer, in creation order.
    using Registered<MeshRenderer>::All;

    bool Enabled() const { return enabled; }
    void SetEnabled(bool enabled);

    // The first material, or null.
    const std::shared_ptr<Material>& SharedMaterial() const;
    // Replaces the first material (adding one when there is none).
    void SetSharedMaterial(std::shared_ptr<Material> material);
    const std::vector<std::shared_ptr<Material>>& SharedMaterials() const { return materials; }
    void SetSharedMaterials(std::vector<std::shared_ptr<Material>> materials);

    ShadowCasting GetShadowCasting() const { return shadowCasting; }
    void SetShadowCasting(ShadowCasting mode);
    bool ReceiveShadows() const { return receiveShadows; }
    void SetReceiveShadows(bool receive);
    bool UseReflectionProbes() const { return reflectionProbes; }
    void SetUseReflectionProbes(bool use);

    // The MeshFilter on the same object, or null.
    MeshFilter* Filter() const;

    // Grows on every change of the settings above.
    uint64_t Version() const { return version; }

private:
    bool enabled = true;
    std::vector<std::shared_ptr<Material>> materials;
    ShadowCasting shadowCasting = ShadowCasting::On;
    bool receiveShadows = true;
    bool reflectionProbes = true;
    uint64_t version = 1;
};

}  // namespace platform
