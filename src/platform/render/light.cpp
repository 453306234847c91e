/*
 * Holds a light's settings, raising the version only when a value differs, and picks the main
 * light from the registered ones.
 */
#include "platform/render/light.h"

#include "platform/core/transform.h"

namespace platform {

Light::Light() = default;

const Light* Light::MainDirectional() {
    for (const Light* light : All()) {
        // A disabled or zero-intensity directional light is passed over, so a later one in
        // creation order can be chosen.
        if (light->Type() == LightType::Directional && light->IsActiveAndEnabled() &&
            light->Intensity() > 0.0f) {
            return light;
        }
    }
    return nullptr;
}

glm::vec3 Light::TowardsLight() const {
    // Forward is the way the light travels: shining along (0, -1, 0) gives (0, 1, 0) here.
    return -Transform().Forward();
}

void Light::SetType(LightType newType) {
    if (newType != type) {
        type = newType;
        ++version;
    }
}

void Light::SetColor(const platform::Color& newColor) {
    if (newColor != color) {
        color = newColor;
        ++version;
    }
}

void Light::SetIntensity(float newIntensity) {
    if (newIntensity != intensity) {
        intensity = newIntensity;
        ++version;
    }
}

void Light::SetRange(float newRange) {
    if (newRange != range) {
        range = newRange;
        ++version;
    }
}

void Light::SetSpotAngle(float degrees) {
    if (degrees != spotAngle) {
        spotAngle = degrees;
        ++version;
    }
}

}  // namespace platform
