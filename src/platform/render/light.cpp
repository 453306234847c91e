#include "platform/render/light.h"

namespace platform {

Light::Light() {
    ComponentRegistry<Light>::Add(this);
}

Light::Light(const Light& other)
    : Behaviour(other),
      type_(other.type_),
      color_(other.color_),
      intensity_(other.intensity_),
      range_(other.range_),
      spotAngle_(other.spotAngle_) {
    ComponentRegistry<Light>::Add(this);
}

Light::~Light() {
    ComponentRegistry<Light>::Remove(this);
}

void Light::SetType(LightType type) {
    if (type != type_) {
        type_ = type;
        ++version_;
    }
}

void Light::SetColor(const platform::Color& color) {
    if (color != color_) {
        color_ = color;
        ++version_;
    }
}

void Light::SetIntensity(float intensity) {
    if (intensity != intensity_) {
        intensity_ = intensity;
        ++version_;
    }
}

void Light::SetRange(float range) {
    if (range != range_) {
        range_ = range;
        ++version_;
    }
}

void Light::SetSpotAngle(float degrees) {
    if (degrees != spotAngle_) {
        spotAngle_ = degrees;
        ++version_;
    }
}

}  // namespace platform
