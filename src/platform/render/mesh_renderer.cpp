/*
 * Holds the materials and drawing switches of an object, raising the version when one changes, and
 * finds the mesh through the object's MeshFilter. The single-material methods work on the first
 * slot of the same list that SetSharedMaterials replaces whole.
 */
#include "platform/render/mesh_renderer.h"

#include "platform/core/scene_object.h"
#include "platform/render/material.h"
#include "platform/render/mesh_filter.h"

#include <utility>

namespace platform {

MeshRenderer::MeshRenderer() = default;

void MeshRenderer::SetEnabled(bool newEnabled) {
    if (newEnabled != enabled) {
        enabled = newEnabled;
        ++version;
    }
}

const std::shared_ptr<Material>& MeshRenderer::SharedMaterial() const {
    static const std::shared_ptr<Material> none;
    return materials.empty() ? none : materials.front();
}

void MeshRenderer::SetSharedMaterial(std::shared_ptr<Material> material) {
    if (materials.empty()) {
        // An empty list gains a slot even for a null material, and that counts as a change.
        materials.push_back(std::move(material));
    } else if (materials.front() != material) {
        // Later slots stay: {A, B} set to C becomes {C, B}.
        materials.front() = std::move(material);
    } else {
        return;
    }
    ++version;
}

void MeshRenderer::SetSharedMaterials(std::vector<std::shared_ptr<Material>> newMaterials) {
    if (newMaterials != materials) {
        materials = std::move(newMaterials);
        ++version;
    }
}

void MeshRenderer::SetShadowCasting(ShadowCasting mode) {
    if (mode != shadowCasting) {
        shadowCasting = mode;
        ++version;
    }
}

void MeshRenderer::SetReceiveShadows(bool receive) {
    if (receive != receiveShadows) {
        receiveShadows = receive;
        ++version;
    }
}

void MeshRenderer::SetUseReflectionProbes(bool use) {
    if (use != reflectionProbes) {
        reflectionProbes = use;
        ++version;
    }
}

MeshFilter* MeshRenderer::Filter() const {
    // Looked up on each call, so no stored pointer can go stale.
    return Owner().GetComponent<MeshFilter>();
}

}  // namespace platform
