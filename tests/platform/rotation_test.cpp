/*
 * Tests the rotation helpers against trigonometric formulas written out in this file, so an error
 * in the quaternion code cannot confirm itself. The axis rotations are checked first, and the
 * Euler tests build on their order, z then x then y. Conversion back to angles is compared
 * directly where the angles are unique and by its effect on vectors elsewhere. The remaining tests
 * cover look and from-to rotations and the angle between vectors, including zero, parallel and
 * opposite input.
 */
#include "platform/math/rotation.h"

#include "platform/math/mathf.h"
#include "platform/math/vector.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include <cmath>
#include <vector>

using namespace platform;

namespace {

// The mapping formulas, written out independently of the quaternion code.
glm::vec3 MapX(float a, glm::vec3 v) {
    // Computed in double so that the reference adds little rounding of its own. At 90 degrees, (0,
    // 0, 1) becomes (0, -1, 0).
    double r = a * 3.14159265358979323846 / 180.0;
    return {v.x, float(v.y * std::cos(r) - v.z * std::sin(r)), float(v.y * std::sin(r) + v.z * std::cos(r))};
}
glm::vec3 MapY(float a, glm::vec3 v) {
    double r = a * 3.14159265358979323846 / 180.0;
    // The sine signs are the other way round than for x and z: a positive angle turns z towards x,
    // so 90 degrees takes (0, 0, 1) to (1, 0, 0).
    return {float(v.x * std::cos(r) + v.z * std::sin(r)), v.y, float(-v.x * std::sin(r) + v.z * std::cos(r))};
}
glm::vec3 MapZ(float a, glm::vec3 v) {
    double r = a * 3.14159265358979323846 / 180.0;
    return {float(v.x * std::cos(r) - v.y * std::sin(r)), float(v.x * std::sin(r) + v.y * std::cos(r)), v.z};
}

void ExpectNear(glm::vec3 actual, glm::vec3 expected, float tolerance, const char* what) {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

// Difference of two angles on the circle, in [0, 180].
float CircleDistance(float a, float b) {
    // For 350 and 10 the plain difference is 340, which becomes 20 the short way round. fmod first
    // removes whole turns.
    float d = std::fmod(std::fabs(a - b), 360.0f);
    return d > 180.0f ? 360.0f - d : d;
}

// Two quaternions are the same rotation when they map the basis alike.
void ExpectSameRotation(const glm::quat& a, const glm::quat& b, float tolerance) {
    // Comparing components would not do, since q and -q describe the same rotation.
    for (glm::vec3 v : {kRight, kUp, kForward}) {
        ExpectNear(a * v, b * v, tolerance, "rotated basis vector");
    }
}

// Negative angles and one beyond two full turns are included, as the formulas repeat every 360
// degrees.
const std::vector<float> ANGLES = {0, 15, 30, 45, 90, 135, 180, 225, 270, 300, 359, -30, -90, 720 + 10};
const std::vector<glm::vec3> VECTORS = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0.3f, -0.5f, 0.8f}, {-2, 1, 3}};

}  // namespace

TEST(Rotation, AxisRotationsFollowTheMappingFormulas) {
    for (float a : ANGLES) {
        for (glm::vec3 v : VECTORS) {
            ExpectNear(Rx(a) * v, MapX(a, v), 1e-5f, "Rx");
            ExpectNear(Ry(a) * v, MapY(a, v), 1e-5f, "Ry");
            ExpectNear(Rz(a) * v, MapZ(a, v), 1e-5f, "Rz");
            // Also goes through the matrix form, to show that the conversion keeps the same
            // direction of rotation.
            ExpectNear(glm::mat3_cast(Rx(a)) * v, MapX(a, v), 1e-5f, "Rx matrix");
        }
    }
}

TEST(Rotation, KnownDirections) {
    // Rx(90) turns forward into down: the camera of the planet scene looks along -y.
    ExpectNear(Rx(90) * kForward, kDown, 1e-6f, "Rx(90) forward");
    ExpectNear(Ry(90) * kForward, kRight, 1e-6f, "Ry(90) forward");
    ExpectNear(Rz(90) * kRight, kUp, 1e-6f, "Rz(90) right");
}

TEST(Rotation, EulerAppliesZThenXThenY) {
    const glm::vec3 cases[] = {{30, 40, 50}, {-60, 200, 10}, {89, 0, 45}, {10, -170, 300}, {0, 90, 0}};
    for (glm::vec3 e : cases) {
        for (glm::vec3 v : VECTORS) {
            // The innermost call acts first, so the vector is turned about z, then x, then y.
            ExpectNear(Euler(e.x, e.y, e.z) * v, MapY(e.y, MapX(e.x, MapZ(e.z, v))), 1e-5f, "E(x,y,z)");
        }
    }
    // A product applies its right factor first.
    ExpectSameRotation(Euler(20, 30, 40), Ry(30) * Rx(20) * Rz(40), 1e-6f);
}

TEST(Rotation, PolarDirectionOfEuler) {
    // E(a, b, 0) * forward = (cos a sin b, -sin a, cos a cos b).
    for (float a : {0.0f, 30.0f, -45.0f, 80.0f}) {
        for (float b : {0.0f, 40.0f, 90.0f, -120.0f}) {
            double ra = a * kDeg2Rad;
            double rb = b * kDeg2Rad;
            // For a = 30 and b = 90 this is about (0, -0.5, 0.866 * 1) with x and z exchanged,
            // that is (0.866, -0.5, 0): a positive a tilts forward downwards.
            glm::vec3 expected(float(std::cos(ra) * std::sin(rb)), float(-std::sin(ra)),
                               float(std::cos(ra) * std::cos(rb)));
            ExpectNear(Euler(a, b, 0) * kForward, expected, 1e-5f, "E(a,b,0) forward");
        }
    }
}

TEST(Rotation, EulerAnglesRecoverTheAnglesInRange) {
    // x stays within 90 degrees of zero, where the three angles are unique. An x of 120 would come
    // back as a different triple for the same rotation.
    for (float x : {0.0f, 10.0f, 45.0f, 89.0f, 271.0f, 300.0f, 359.5f}) {
        for (float y : {0.0f, 1.0f, 90.0f, 179.0f, 181.0f, 270.0f, 359.0f}) {
            for (float z : {0.0f, 5.0f, 120.0f, 200.0f, 350.0f}) {
                glm::vec3 e = EulerAngles(Euler(x, y, z));
                // Compared on the circle, because a result just below 360 is a good match for 0.
                EXPECT_LT(CircleDistance(e.x, x), 2e-3f) << x << " " << y << " " << z;
                EXPECT_LT(CircleDistance(e.y, y), 2e-3f) << x << " " << y << " " << z;
                EXPECT_LT(CircleDistance(e.z, z), 2e-3f) << x << " " << y << " " << z;
            }
        }
    }
}

TEST(Rotation, EulerAnglesRoundTripIncludingGimbal) {
    // The values next to plus and minus 90 approach gimbal lock from both sides, and 120 to 250
    // lie outside the unique range.
    const float xs[] = {-90, -89.999f, -89.9f, -45, 0, 30, 89.9f, 89.999f, 90, 120, 180, 250};
    for (float x : xs) {
        for (float y = -180; y <= 360; y += 37) {
            for (float z = -90; z <= 360; z += 53) {
                glm::quat q = Euler(x, y, z);
                glm::vec3 e = EulerAngles(q);
                for (int i = 0; i < 3; ++i) {
                    EXPECT_GE(e[i], 0.0f);
                    // The upper end is excluded, so a full turn must be reported as 0.
                    EXPECT_LT(e[i], 360.0f);
                }
                // The angles themselves may differ from the input here, so only the resulting
                // rotation is compared.
                ExpectSameRotation(Euler(e), q, 2e-5f);
            }
        }
    }
}

TEST(Rotation, GimbalLockPutsEverythingIntoY) {
    // At x = 90 the y and z turns share one axis, and only their difference is determined. z is
    // reported as 0 and y takes the rest, 30 - 20 = 10.
    glm::vec3 e = EulerAngles(Euler(90, 30, 20));
    EXPECT_NEAR(e.x, 90, 1e-3f);
    EXPECT_EQ(e.z, 0.0f);
    EXPECT_NEAR(e.y, 10, 1e-3f);  // y - z at x = +90
    e = EulerAngles(Euler(-90, 30, 20));
    // Angles are reported from 0 up to 360, so -90 appears as 270.
    EXPECT_NEAR(e.x, 270, 1e-3f);
    EXPECT_NEAR(e.y, 50, 1e-3f);  // y + z at x = -90
}

TEST(Rotation, EulerAnglesOfNonUnitAndZeroQuaternions) {
    glm::quat q = Euler(20, 40, 60);
    // Scaling the quaternion by 3 must not change the angles.
    glm::vec3 e = EulerAngles(q * 3.0f);
    EXPECT_NEAR(e.x, 20, 1e-3f);
    EXPECT_NEAR(e.y, 40, 1e-3f);
    EXPECT_NEAR(e.z, 60, 1e-3f);
    // A quaternion of length zero has no direction, and the agreed answer is zero angles, not NaN.
    EXPECT_EQ(EulerAngles(glm::quat(0, 0, 0, 0)), glm::vec3(0.0f));
}

TEST(Rotation, LookRotationBuildsAnOrthonormalBasisAlongForward) {
    const glm::vec3 forwards[] = {{0, 0, 1}, {1, 0, 0}, {0, -1, 0.001f}, {0.3f, 0.4f, -2}, {-1, 5, 2}};
    const glm::vec3 ups[] = {{0, 1, 0}, {0, 0, 1}, {1, 1, 0}};
    for (glm::vec3 f : forwards) {
        for (glm::vec3 up : ups) {
            // Skips pairs that are almost parallel, such as (0, 0, 1) with itself, since they
            // leave the sideways axis undefined. The next test covers that case.
            if (glm::length(glm::cross(f, up)) < 1e-3f) {
                continue;
            }
            glm::quat q = LookRotation(f, up);
            EXPECT_NEAR(glm::length(q), 1.0f, 1e-5f);
            glm::vec3 x = q * kRight;
            glm::vec3 y = q * kUp;
            glm::vec3 z = q * kForward;
            // Only the direction of the forward vector counts, not its length.
            ExpectNear(z, glm::normalize(f), 1e-5f, "forward");
            EXPECT_NEAR(glm::dot(x, y), 0.0f, 1e-5f);
            // y lies in the forward/up plane, on up's side; x is perpendicular to up.
            EXPECT_NEAR(glm::dot(x, up), 0.0f, 1e-5f);
            EXPECT_GT(glm::dot(y, up), 0.0f);
            // Left-handed basis: x = up-ish cross forward.
            ExpectNear(glm::cross(y, z), x, 1e-5f, "x = y cross z");
        }
    }
}

TEST(Rotation, LookRotationDegenerateInputs) {
    // A zero forward vector gives the identity, here without any tolerance.
    ExpectSameRotation(LookRotation(glm::vec3(0.0f)), glm::quat(1, 0, 0, 0), 0.0f);
    ExpectSameRotation(LookRotation(kForward), glm::quat(1, 0, 0, 0), 1e-6f);
    // Up parallel to forward: still maps +z to forward.
    ExpectNear(LookRotation(kUp, kUp) * kForward, kUp, 1e-6f, "parallel up");
    // Only the forward direction is checked, because the roll around it is arbitrary when up gives
    // no hint.
    ExpectNear(LookRotation(kDown, kUp) * kForward, kDown, 1e-6f, "antiparallel up");
}

TEST(Rotation, FromToRotationMapsDirections) {
    // The second pair is exactly opposite, where the cross product is zero and gives no axis. The
    // last pair differs only in length and needs no turn.
    const glm::vec3 pairs[][2] = {
        {{1, 0, 0}, {0, 1, 0}}, {{0, 0, 1}, {0, 0, -1}}, {{1, 2, 3}, {-3, 1, 0.5f}}, {{0, 1, 0}, {0, 2, 0}}};
    for (const auto& p : pairs) {
        // Both sides are normalized because a rotation keeps lengths and the pairs differ in
        // theirs.
        ExpectNear(FromToRotation(p[0], p[1]) * glm::normalize(p[0]), glm::normalize(p[1]), 1e-5f, "from-to");
    }
}

TEST(Rotation, AngleBetweenVectors) {
    EXPECT_NEAR(Angle(kForward, kUp), 90.0f, 1e-5f);
    EXPECT_NEAR(Angle(kForward, kBack), 180.0f, 1e-5f);
    EXPECT_NEAR(Angle(glm::vec3(1, 1, 0), glm::vec3(2, 0, 0)), 45.0f, 1e-5f);
    // A tiny angle of 1e-4 radians, about 0.0057 degrees. Its cosine differs from 1 by only 5e-9,
    // which a float cannot hold, so taking the arc cosine in float would give 0.
    EXPECT_NEAR(Angle(kForward, glm::vec3(0, 1e-4f, 1)), 1e-4f * kRad2Deg, 1e-7f);
    // A zero vector has no direction; the result is 0 and not NaN.
    EXPECT_EQ(Angle(glm::vec3(0.0f), kUp), 0.0f);
}
