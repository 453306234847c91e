#pragma once

#include "platform/core/component.h"
#include "platform/render/color.h"
#include "platform/render/registered.h"
#include "platform/render/shadow_casting.h"

#include <glm/vec3.hpp>

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace platform {

class Material;

// A polyline drawn as a camera-facing strip whose colour and width run linearly from the first point to the
// last. Points are in world space, or in its object's space when UseWorldSpace is off.
class LineRenderer : public Component, public Registered<LineRenderer> {
public:
    LineRenderer();
    LineRenderer(const LineRenderer&) = default;

    using Registered<LineRenderer>::All;

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);

    int PositionCount() const { return static_cast<int>(positions_.size()); }
    // New points start at the origin.
    void SetPositionCount(int count);
    const std::vector<glm::vec3>& Positions() const { return positions_; }
    // Out-of-range indices throw std::out_of_range.
    glm::vec3 GetPosition(int index) const;
    void SetPosition(int index, const glm::vec3& position);
    // Sets the count too.
    void SetPositions(std::span<const glm::vec3> positions);

    bool UseWorldSpace() const { return useWorldSpace_; }
    void SetUseWorldSpace(bool world);
    const Color& StartColor() const { return startColor_; }
    void SetStartColor(const Color& color);
    const Color& EndColor() const { return endColor_; }
    void SetEndColor(const Color& color);
    float StartWidth() const { return startWidth_; }
    void SetStartWidth(float width);
    float EndWidth() const { return endWidth_; }
    void SetEndWidth(float width);

    const std::shared_ptr<Material>& SharedMaterial() const { return material_; }
    void SetSharedMaterial(std::shared_ptr<Material> material);
    ShadowCasting GetShadowCasting() const { return shadowCasting_; }
    void SetShadowCasting(ShadowCasting mode);
    bool ReceiveShadows() const { return receiveShadows_; }
    void SetReceiveShadows(bool receive);

    // Grows on every change; setting a value that is already there is not a change.
    uint64_t Version() const { return version_; }

private:
    bool enabled_ = true;
    std::vector<glm::vec3> positions_;
    bool useWorldSpace_ = true;
    Color startColor_ = Color::White();
    Color endColor_ = Color::White();
    float startWidth_ = 1.0f;
    float endWidth_ = 1.0f;
    std::shared_ptr<Material> material_;
    ShadowCasting shadowCasting_ = ShadowCasting::On;
    bool receiveShadows_ = true;
    uint64_t version_ = 1;
};

}  // namespace platform
