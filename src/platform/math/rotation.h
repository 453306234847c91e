#pragma once

#include <glm/gtc/quaternion.hpp>
#include <glm/mat3x3.hpp>
#include <glm/vec3.hpp>

namespace platform {

// Rotations by a degrees about the world axes, acting on column vectors (q * v):
//   Rx(a): (x, y, z) -> (x, y cos a - z sin a, y sin a + z cos a)
//   Ry(a): (x, y, z) -> (x cos a + z sin a, y, -x sin a + z cos a)
//   Rz(a): (x, y, z) -> (x cos a - y sin a, x sin a + y cos a, z)
// A product A * B applies B first, for quaternions and matrices alike.
glm::quat Rx(float degrees);
glm::quat Ry(float degrees);
glm::quat Rz(float degrees);

// E(x, y, z) = Ry(y) * Rx(x) * Rz(z): z about z first, then x about x, then y about y.
glm::quat Euler(float x, float y, float z);
glm::quat Euler(const glm::vec3& degrees);
// The (x, y, z) of Euler's convention, each in [0, 360). At x = +-90 (gimbal lock) z is 0.
glm::vec3 EulerAngles(const glm::quat& rotation);

// The rotation whose +z is forward and whose +y lies in the plane of forward and up (the left-handed
// basis x right, y up, z forward). Identity for a zero forward; any up works when up is parallel to forward.
glm::quat LookRotation(const glm::vec3& forward, const glm::vec3& up = glm::vec3(0.0f, 1.0f, 0.0f));
// The smallest rotation taking direction from to direction to.
glm::quat FromToRotation(const glm::vec3& from, const glm::vec3& to);
glm::quat AngleAxis(float degrees, const glm::vec3& axis);

// Normalised copy; identity for a zero quaternion.
glm::quat SafeNormalize(const glm::quat& q);

}  // namespace platform
