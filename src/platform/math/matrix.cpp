/*
 * Builds and applies affine matrices column by column: glm's m[0] to m[2] hold the images of the
 * axes, m[3] the translation.
 */
#include "platform/math/matrix.h"

#include <glm/gtc/matrix_transform.hpp>

namespace platform {

glm::mat4 TRS(const glm::vec3& position, const glm::quat& rotation, const glm::vec3& scale) {
    glm::mat4 m = glm::mat4_cast(rotation);
    // Scaling columns equals multiplying by the scale matrix on the right, so scale acts before
    // rotation.
    m[0] *= scale.x;
    m[1] *= scale.y;
    m[2] *= scale.z;
    m[3] = glm::vec4(position, 1.0f);
    return m;
}

glm::vec3 MultiplyPoint(const glm::mat4& m, const glm::vec3& point) {
    return glm::vec3(m[0]) * point.x + glm::vec3(m[1]) * point.y + glm::vec3(m[2]) * point.z +
           glm::vec3(m[3]);
}

glm::vec3 MultiplyVector(const glm::mat4& m, const glm::vec3& vector) {
    return glm::vec3(m[0]) * vector.x + glm::vec3(m[1]) * vector.y + glm::vec3(m[2]) * vector.z;
}

}  // namespace platform
