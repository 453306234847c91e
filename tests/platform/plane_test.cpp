#include "platform/math/plane.h"

#include <gtest/gtest.h>

using platform::Plane;

TEST(Plane, SignedDistanceIsPositiveOnTheNormalSide) {
    // The horizon plane of an eye at distance m = 2 from a unit sphere: d = (m^2 - 1) / m.
    glm::vec3 c(0, 0, 2);
    Plane horizon(-c / 2.0f, 1.5f);
    EXPECT_FLOAT_EQ(horizon.GetDistanceToPoint(glm::vec3(0)), 1.5f);         // eye side
    EXPECT_FLOAT_EQ(horizon.GetDistanceToPoint(glm::vec3(0, 0, 3)), -1.5f);  // beyond the horizon circle
    EXPECT_TRUE(horizon.GetSide(glm::vec3(0)));
    Plane scaled(glm::vec3(0, 0, 10), 1.0f);
    EXPECT_FLOAT_EQ(scaled.GetDistanceToPoint(glm::vec3(0, 0, 1)), 2.0f);
    Plane through(glm::vec3(0, 1, 0), glm::vec3(5, 2, 5));
    EXPECT_FLOAT_EQ(through.GetDistanceToPoint(glm::vec3(0, 3, 0)), 1.0f);
    Plane zero;
    EXPECT_EQ(zero.GetDistanceToPoint(glm::vec3(1, 2, 3)), 0.0f);
}
