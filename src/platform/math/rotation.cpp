#include "platform/math/rotation.h"

#include "platform/math/mathf.h"
#include "platform/math/vector.h"

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cmath>

namespace platform {

namespace {

// Below this cosine of the x angle the z and y angles can no longer be told apart.
constexpr double GIMBAL_COS = 1e-6;

float WrapDegrees(double radians) {
    return Repeat(static_cast<float>(radians * 180.0 / 3.14159265358979323846), 360.0f);
}

}  // namespace

glm::quat AngleAxis(float degrees, const glm::vec3& axis) {
    return glm::angleAxis(degrees * kDeg2Rad, SafeNormalize(axis));
}

glm::quat Rx(float degrees) {
    return glm::angleAxis(degrees * kDeg2Rad, glm::vec3(1.0f, 0.0f, 0.0f));
}

glm::quat Ry(float degrees) {
    return glm::angleAxis(degrees * kDeg2Rad, glm::vec3(0.0f, 1.0f, 0.0f));
}

glm::quat Rz(float degrees) {
    return glm::angleAxis(degrees * kDeg2Rad, glm::vec3(0.0f, 0.0f, 1.0f));
}

glm::quat Euler(float x, float y, float z) {
    return Ry(y) * Rx(x) * Rz(z);
}

glm::quat Euler(const glm::vec3& degrees) {
    return Euler(degrees.x, degrees.y, degrees.z);
}

glm::vec3 EulerAngles(const glm::quat& rotation) {
    // Work in double from the normalised quaternion so that the matrix is orthonormal to 1e-16.
    double qx = rotation.x;
    double qy = rotation.y;
    double qz = rotation.z;
    double qw = rotation.w;
    double n = std::sqrt(qx * qx + qy * qy + qz * qz + qw * qw);
    if (!(n > 0.0)) {
        return glm::vec3(0.0f);
    }
    qx /= n;
    qy /= n;
    qz /= n;
    qw /= n;
    // Row-major elements of M = Ry(y) Rx(x) Rz(z):
    // row 1 = (cx sz, cx cz, -sx), column 2 = (cx sy, -sx, cx cy).
    double r00 = 1.0 - 2.0 * (qy * qy + qz * qz);
    double r02 = 2.0 * (qx * qz + qw * qy);
    double r10 = 2.0 * (qx * qy + qw * qz);
    double r11 = 1.0 - 2.0 * (qx * qx + qz * qz);
    double r12 = 2.0 * (qy * qz - qw * qx);
    double r20 = 2.0 * (qx * qz - qw * qy);
    double r22 = 1.0 - 2.0 * (qx * qx + qy * qy);

    double cx = std::hypot(r10, r11);
    double x = std::atan2(-r12, cx);
    double y = 0.0;
    double z = 0.0;
    if (cx > GIMBAL_COS) {
        y = std::atan2(r02, r22);
        z = std::atan2(r10, r11);
    } else {
        // With z = 0, M = Ry(y) Rx(x) whose first column is (cy, 0, -sy) whatever x is.
        y = std::atan2(-r20, r00);
    }
    return glm::vec3(WrapDegrees(x), WrapDegrees(y), WrapDegrees(z));
}

glm::quat FromToRotation(const glm::vec3& from, const glm::vec3& to) {
    glm::vec3 a = SafeNormalize(from);
    glm::vec3 b = SafeNormalize(to);
    float d = glm::dot(a, b);
    if (d < -0.999999f) {
        // Opposite directions: half a turn about any axis perpendicular to a.
        glm::vec3 axis = glm::cross(glm::vec3(1.0f, 0.0f, 0.0f), a);
        if (glm::dot(axis, axis) < 1e-6f) {
            axis = glm::cross(glm::vec3(0.0f, 1.0f, 0.0f), a);
        }
        return glm::angleAxis(kPi, glm::normalize(axis));
    }
    glm::vec3 c = glm::cross(a, b);
    return glm::normalize(glm::quat(1.0f + d, c.x, c.y, c.z));
}

glm::quat LookRotation(const glm::vec3& forward, const glm::vec3& up) {
    glm::vec3 z = SafeNormalize(forward);
    if (z == glm::vec3(0.0f)) {
        return glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
    }
    glm::vec3 x = glm::cross(up, z);
    float xLength = glm::length(x);
    if (!(xLength > 1e-6f * glm::length(up))) {
        return FromToRotation(glm::vec3(0.0f, 0.0f, 1.0f), z);
    }
    x /= xLength;
    glm::vec3 y = glm::cross(z, x);
    return glm::normalize(glm::quat_cast(glm::mat3(x, y, z)));
}

glm::quat SafeNormalize(const glm::quat& q) {
    float n = glm::length(q);
    if (!(n > 0.0f)) {
        return glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
    }
    return q / n;
}

}  // namespace platform
