#include "platform/render/light.h"

namespace platform {

Light::Light() = default;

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
