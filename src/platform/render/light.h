#pragma once

#include "platform/core/behaviour.h"
#include "platform/render/color.h"
#include "platform/render/registered.h"

#include <glm/vec3.hpp>

#include <cstdint>
#include <vector>

namespace platform {

enum class LightType { Directional, Point, Spot };

// A light source. A directional light shines along its object's +z; point and spot lights sit at its
// position (a spot cone opens along +z).
class Light : public Behaviour, public Registered<Light> {
public:
    Light();
    Light(const Light&) = default;

    // Every live light in creation order, enabled or not.
    using Registered<Light>::All;
    // The light the lit shaders take as the scene's main one: the first active directional light with some
    // intensity; null when there is none.
    static const Light* MainDirectional();
    // The world direction towards a directional light (it shines along its object's +z).
    glm::vec3 TowardsLight() const;

    LightType Type() const { return type; }
    void SetType(LightType type);
    const platform::Color& Color() const { return color; }
    void SetColor(const platform::Color& color);
    float Intensity() const { return intensity; }
    void SetIntensity(float intensity);
    // Reach of point and spot lights, world units.
    float Range() const { return range; }
    void SetRange(float range);
    // Full cone angle of a spot light, degrees.
    float SpotAngle() const { return spotAngle; }
    void SetSpotAngle(float degrees);

    uint64_t Version() const { return version; }

private:
    LightType type = LightType::Point;
    platform::Color color = platform::Color::White();
    float intensity = 1.0f;
    float range = 10.0f;
    float spotAngle = 30.0f;
    uint64_t version = 1;
};

}  // namespace platform
