#pragma once

#include "navigation/touch_input.h"
#include "platform/core/behaviour.h"
#include "services/viewer_settings.h"

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace planet {

// Base behaviour of the viewer's scripts: the shared viewer settings (ViewerSettings, in memory only,
// defaults at every start), each instance's touch state, the coordinate conventions and the common creation
// step.
class UlvexEngine : public platform::Behaviour, public ViewerSettings {
public:
    // (a, b) in degrees: a = atan2(-y, sqrt(x^2 + z^2)), b = atan2(x, z). Geographic (lat, lon) is its
    // negation.
    static glm::vec2 CartesianToPolar(const glm::vec3& point);
    // E(a, b, 0) * forward. dir(lat, lon) = PolarToCartesian(-lat, -lon).
    static glm::vec3 PolarToCartesian(float lat, float lon);

    // The common creation step: screen never sleeps, gyroscope and compass on, touch state reset.
    // Subclasses with their own creation work call this first.
    void OnCreate() override;

protected:
    planet::TouchInput TouchInput;
};

}  // namespace planet
