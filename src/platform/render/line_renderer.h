#pragma once

#include "platform/core/component.h"
#include "platform/render/color.h"
#include "platform/render/registered.h"
#include "platform/render/shadow_casting.h"

#include <glm/vec3.hpp>

#include <cstdint>
#include <limits>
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

    bool Enabled() const { return enabled; }
    void SetEnabled(bool enabled);

    int PositionCount() const { return static_cast<int>(positions.size()); }
    // New points start at the origin.
    void SetPositionCount(int count);
    const std::vector<glm::vec3>& Positions() const { return positions; }
    // Out-of-range indices throw std::out_of_range.
    glm::vec3 GetPosition(int index) const;
    void SetPosition(int index, const glm::vec3& position);
    // Sets the count too.
    void SetPositions(std::span<const glm::vec3> positions);

    bool UseWorldSpace() const { return useWorldSpace; }
    void SetUseWorldSpace(bool world);
    const Color& StartColor() const { return startColor; }
    void SetStartColor(const Color& color);
    const Color& EndColor() const { return endColor; }
    void SetEndColor(const Color& color);
    float StartWidth() const { return startWidth; }
    void SetStartWidth(float width);
    float EndWidth() const { return endWidth; }
    void SetEndWidth(float width);
    // The widest the line may look, in pixels of the target (the widths are world units); none by default.
    float MaxScreenWidth() const { return maxScreenWidth; }
    void SetMaxScreenWidth(float pixels);

    const std::shared_ptr<Material>& SharedMaterial() const { return material; }
    void SetSharedMaterial(std::shared_ptr<Material> material);
    ShadowCasting GetShadowCasting() const { return shadowCasting; }
    void SetShadowCasting(ShadowCasting mode);
    bool ReceiveShadows() const { return receiveShadows; }
    void SetReceiveShadows(bool receive);

    // Grows on every change; setting a value that is already there is not a change.
    uint64_t Version() const { return version; }

private:
    bool enabled = true;
    std::vector<glm::vec3> positions;
    bool useWorldSpace = true;
    Color startColor = Color::White();
    Color endColor = Color::White();
    float startWidth = 1.0f;
    float endWidth = 1.0f;
    float maxScreenWidth = std::numeric_limits<float>::infinity();
    std::shared_ptr<Material> material;
    ShadowCasting shadowCasting = ShadowCasting::On;
    bool receiveShadows = true;
    uint64_t version = 1;
};

}  // namespace platform
