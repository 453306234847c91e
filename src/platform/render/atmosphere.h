#pragma once

#include "platform/core/component.h"

#include <cstdint>
#include <vector>

namespace platform {

class MeshRenderer;

// The glow drawn around a planet. It owns the list of the planet's surface renderers (its inner renderers)
// and re-applies its inner material to them when asked, after the list changed.
class Atmosphere : public Component {
public:
    // The planet model adds and removes its surface renderers here.
    std::vector<MeshRenderer*>& InnerRenderers() { return innerRenderers_; }
    const std::vector<MeshRenderer*>& InnerRenderers() const { return innerRenderers_; }

    void ReapplyInnerMaterial() { ++reapplyCount_; }
    // How often the inner material was re-applied.
    uint64_t ReapplyCount() const { return reapplyCount_; }

private:
    std::vector<MeshRenderer*> innerRenderers_;
    uint64_t reapplyCount_ = 0;
};

}  // namespace platform
