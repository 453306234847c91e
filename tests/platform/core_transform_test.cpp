/*
 * Checks that transforms combine local values into world values and back, with results worked out
 * by hand. Most tests set local values on a parent chain and read world ones; others set world
 * values or change the parent and check what is kept. Comparisons allow a small error, because the
 * rotations are computed in floats.
 */
#include "platform/core/transform.h"

#include "platform/core/engine.h"
#include "platform/core/scene_object.h"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

using platform::Engine;
using platform::SceneObject;

namespace {

constexpr float EPS = 1e-4f;

glm::quat Rotation(float degrees, glm::vec3 axis) {
    // angleAxis expects a unit axis, so any non-zero length may be passed in; a zero axis cannot
    // be normalised.
    return glm::angleAxis(glm::radians(degrees), glm::normalize(axis));
}

void ExpectNear(const glm::vec3& actual, const glm::vec3& expected) {
    EXPECT_NEAR(actual.x, expected.x, EPS);
    EXPECT_NEAR(actual.y, expected.y, EPS);
    EXPECT_NEAR(actual.z, expected.z, EPS);
}

// Equal as rotations (q and -q are the same rotation).
void ExpectSameRotation(const glm::quat& actual, const glm::quat& expected) {
    // For unit quaternions the dot product is the cosine of half the angle between them, so this
    // tolerance of 0.0001 lets about 1.6 degrees pass.
    EXPECT_NEAR(std::abs(glm::dot(actual, expected)), 1.0f, EPS);
}

// Members are initialised in declaration order, so the engine has to come first and each parent
// before its child.
struct Chain {
    Engine engine;
    SceneObject& root = engine.CreateObject("root");
    SceneObject& middle = engine.CreateObject("middle", &root);
    SceneObject& leaf = engine.CreateObject("leaf", &middle);
};

}  // namespace

TEST(CoreTransform, WorldValuesComposeTheParentChain) {
    Chain c;
    c.root.Transform().SetLocalPosition({10, 0, 0});
    c.root.Transform().SetLocalRotation(Rotation(90, {0, 1, 0}));
    c.root.Transform().SetLocalScale({2, 2, 2});
    c.middle.Transform().SetLocalPosition({0, 0, 1});
    c.leaf.Transform().SetLocalPosition({0, 1, 0});
    c.leaf.Transform().SetLocalRotation(Rotation(90, {1, 0, 0}));

    // Root turns +z onto +x (left-handed yaw to the right) and doubles: middle sits 2 along +x from (10,0,0).
    ExpectNear(c.middle.Transform().Position(), {12, 0, 0});
    // The yaw leaves y alone and the scale doubles it: 1 becomes 2. The leaf's own rotation does
    // not move its origin.
    ExpectNear(c.leaf.Transform().Position(), {12, 2, 0});
    ExpectSameRotation(c.leaf.Transform().Rotation(), Rotation(90, {0, 1, 0}) * Rotation(90, {1, 0, 0}));
    ExpectNear(c.leaf.Transform().LossyScale(), {2, 2, 2});

    const glm::vec3 point(0.5f, -1.0f, 3.0f);
    glm::vec3 world = c.leaf.Transform().TransformPoint(point);
    // The parent's matrix stands on the left, so the leaf's local values are applied to the point
    // first.
    glm::mat4 expected = c.root.Transform().LocalMatrix() * c.middle.Transform().LocalMatrix() *
                         c.leaf.Transform().LocalMatrix();
    ExpectNear(world, glm::vec3(expected * glm::vec4(point, 1.0f)));
    ExpectNear(c.leaf.Transform().InverseTransformPoint(world), point);
    glm::mat4 identity = c.leaf.Transform().WorldToLocalMatrix() * c.leaf.Transform().LocalToWorldMatrix();
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            EXPECT_NEAR(identity[i][j], i == j ? 1.0f : 0.0f, EPS);
        }
    }
    ExpectNear(c.leaf.Transform().TransformDirection({0, 0, 1}), c.leaf.Transform().Forward());
    ExpectNear(c.leaf.Transform().InverseTransformDirection(c.leaf.Transform().Up()), {0, 1, 0});
}

TEST(CoreTransform, AxesFollowTheLeftHandedConvention) {
    Engine engine;
    SceneObject& object = engine.CreateObject("o");
    ExpectNear(object.Transform().Forward(), {0, 0, 1});
    ExpectNear(object.Transform().Up(), {0, 1, 0});
    ExpectNear(object.Transform().Right(), {1, 0, 0});
    object.Transform().SetRotation(Rotation(90, {0, 1, 0}));
    ExpectNear(object.Transform().Forward(), {1, 0, 0});
    // The same yaw that takes +z to +x takes +x to -z.
    ExpectNear(object.Transform().Right(), {0, 0, -1});
}

TEST(CoreTransform, CachedWorldMatrixFollowsAncestorChanges) {
    Chain c;
    c.leaf.Transform().SetLocalPosition({1, 0, 0});
    ExpectNear(c.leaf.Transform().Position(), {1, 0, 0});  // caches the chain
    // The change is two levels above the leaf; a stale cache would still answer (1,0,0).
    c.root.Transform().SetLocalPosition({0, 5, 0});
    ExpectNear(c.leaf.Transform().Position(), {1, 5, 0});
    // The half turn takes the leaf's offset (1,0,0) to (-1,0,0), and root adds 5 on y.
    c.middle.Transform().SetLocalRotation(Rotation(180, {0, 0, 1}));
    ExpectNear(c.leaf.Transform().Position(), {-1, 5, 0});
    ExpectNear(c.leaf.Transform().InverseTransformPoint({-1, 5, 0}), {0, 0, 0});
    // Only the offset below root is scaled, -1 to -3; root's own y of 5 stays.
    c.root.Transform().SetLocalScale({3, 3, 3});
    ExpectNear(c.leaf.Transform().Position(), {-3, 5, 0});
}

TEST(CoreTransform, SetParentKeepsWorldOrLocalValues) {
    Engine engine;
    SceneObject& parent = engine.CreateObject("parent");
    parent.Transform().SetLocalPosition({0, 0, 10});
    parent.Transform().SetLocalRotation(Rotation(90, {0, 1, 0}));
    parent.Transform().SetLocalScale({2, 2, 2});
    SceneObject& kept = engine.CreateObject("kept");
    kept.Transform().SetPosition({1, 2, 3});
    kept.Transform().SetRotation(Rotation(30, {1, 0, 0}));
    SceneObject& local = engine.CreateObject("local");
    local.Transform().SetLocalPosition({1, 0, 0});

    // Keeping world values means rewriting the local ones: under this parent the local position
    // becomes (3.5, 1, 0.5) and the local scale 0.5.
    kept.Transform().SetParent(&parent.Transform(), true);
    ExpectNear(kept.Transform().Position(), {1, 2, 3});
    ExpectSameRotation(kept.Transform().Rotation(), Rotation(30, {1, 0, 0}));
    ExpectNear(kept.Transform().LossyScale(), {1, 1, 1});

    local.Transform().SetParent(&parent.Transform(), false);
    ExpectNear(local.Transform().LocalPosition(), {1, 0, 0});
    // The local (1,0,0) doubles to (2,0,0), the yaw turns it to (0,0,-2), and the parent's
    // position makes it (0,0,8).
    ExpectNear(local.Transform().Position(), {0, 0, 8});

    // Without the flag the world values are kept, so the local position becomes the old world
    // position.
    kept.Transform().SetParent(nullptr);
    ExpectNear(kept.Transform().LocalPosition(), {1, 2, 3});
    EXPECT_EQ(kept.Parent(), nullptr);
}

TEST(CoreTransform, WorldSettersInvertTheParentChain) {
    Chain c;
    c.root.Transform().SetLocalPosition({4, 0, 0});
    c.root.Transform().SetLocalRotation(Rotation(45, {0, 0, 1}));
    c.middle.Transform().SetLocalScale({1, 3, 1});
    // The setter has to undo root's shift and turn and middle's stretch: (1,1,1) less (4,0,0) is
    // (-3,1,1), turned back by 45 degrees about (-1.41, 2.83, 1), and y divided by 3 gives 0.94.
    c.leaf.Transform().SetPositionAndRotation({1, 1, 1}, Rotation(20, {0, 1, 0}));
    ExpectNear(c.leaf.Transform().Position(), {1, 1, 1});
    ExpectSameRotation(c.leaf.Transform().Rotation(), Rotation(20, {0, 1, 0}));
}
