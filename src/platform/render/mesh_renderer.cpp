#include "platform/render/mesh_renderer.h"

#include "platform/core/scene_object.h"
#include "platform/render/material.h"
#include "platform/render/mesh_filter.h"

#include <utility>

namespace platform {

MeshRenderer::MeshRenderer() = default;

void MeshRenderer::SetEnabled(bool enabled) {
    if (enabled != enabled_) {
        enabled_ = enabled;
        ++version_;
    }
}

const std::shared_ptr<Material>& MeshRenderer::SharedMaterial() const {
    static const std::shared_ptr<Material> none;
    return materials_.empty() ? none : materials_.front();
}

void MeshRenderer::SetSharedMaterial(std::shared_ptr<Material> material) {
    if (materials_.empty()) {
        materials_.push_back(std::move(material));
    } else if (materials_.front() != material) {
        materials_.front() = std::move(material);
    } else {
        return;
    }
    ++version_;
}

void MeshRenderer::SetSharedMaterials(std::vector<std::shared_ptr<Material>> materials) {
    if (materials != materials_) {
        materials_ = std::move(materials);
        ++version_;
    }
}

void MeshRenderer::SetShadowCasting(ShadowCasting mode) {
    if (mode != shadowCasting_) {
        shadowCasting_ = mode;
        ++version_;
    }
}

void MeshRenderer::SetReceiveShadows(bool receive) {
    if (receive != receiveShadows_) {
        receiveShadows_ = receive;
        ++version_;
    }
}

void MeshRenderer::SetUseReflectionProbes(bool use) {
    if (use != reflectionProbes_) {
        reflectionProbes_ = use;
        ++version_;
    }
}

MeshFilter* MeshRenderer::Filter() const {
    return Owner().GetComponent<MeshFilter>();
}

}  // namespace platform
