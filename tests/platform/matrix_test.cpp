/*
 * Compares TRS matrices with the same transform written out by hand, for points, for vectors and
 * through the inverse.
 */
#include "platform/math/matrix.h"

#include "platform/math/rotation.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>
#include <glm/mat4x4.hpp>

using namespace platform;

TEST(Matrix, TrsScalesThenRotatesThenTranslates) {
    glm::vec3 pos(1, 2, 3);
    glm::quat rot = Euler(30, 60, 10);
    // The scale is non-uniform, so swapping scale and rotation would change the result.
    glm::vec3 scale(2, 3, 0.5f);
    glm::mat4 m = TRS(pos, rot, scale);
    for (glm::vec3 p : {glm::vec3(1, 0, 0), glm::vec3(0.5f, -1, 2)}) {
        glm::vec3 expected = pos + rot * (scale * p);
        glm::vec3 actual = MultiplyPoint(m, p);
        EXPECT_NEAR(glm::length(actual - expected), 0.0f, 1e-5f);
        // A vector is scaled and rotated but not translated, so pos is absent here.
        EXPECT_NEAR(glm::length(MultiplyVector(m, p) - rot * (scale * p)), 0.0f, 1e-5f);
        glm::vec4 h = m * glm::vec4(p, 1.0f);
        EXPECT_NEAR(glm::length(glm::vec3(h) - expected), 0.0f, 1e-5f);
    }
    glm::vec3 back = MultiplyPoint(glm::inverse(m), MultiplyPoint(m, glm::vec3(4, 5, 6)));
    EXPECT_NEAR(glm::length(back - glm::vec3(4, 5, 6)), 0.0f, 1e-4f);
}
