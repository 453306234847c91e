#pragma once

#include <glm/gtc/quaternion.hpp>

namespace platform {

// The device's gyroscope. The attitude reads all zero while it is off or the device has none.
class Gyro {
public:
    static bool Enabled();
    static void SetEnabled(bool enabled);
    // (x, y, z, w) as the sensor reports it.
    static glm::quat Attitude();

    // Host side: the latest sensor reading.
    static void SetSensorAttitude(const glm::quat& attitude);
};

}  // namespace platform
