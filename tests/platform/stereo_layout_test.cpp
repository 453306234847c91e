#include "platform/render/stereo_layout.h"

#include <gtest/gtest.h>
#include <glm/gtc/matrix_transform.hpp>

#include <cmath>

namespace {

using platform::EyeLayout;
using platform::StereoLayout;
using platform::StereoUnion;

// A projection as a display hands it over: any near and far, off axis; its tangents are the shape alone.
TEST(StereoLayout, TangentsAreReadBackFromAnyOffAxisProjection) {
    struct Case {
        float left, right, bottom, top, nearClip, farClip;
    };
    const Case cases[] = {
        {1.0f, 1.0f, 0.5f, 0.5f, 0.1f, 100.0f},
        {1.2f, 0.8f, 1.1f, 0.9f, 0.05f, 1000.0f},
        {0.7f, 1.3f, 0.6f, 1.4f, 2.0f, 3.0f},
    };
    for (const Case& c : cases) {
        EyeLayout eye;
        eye.Projection = glm::frustum(-c.left * c.nearClip, c.right * c.nearClip, -c.bottom * c.nearClip,
                                      c.top * c.nearClip, c.nearClip, c.farClip);
        const glm::vec4 t = eye.Tangents();
        EXPECT_NEAR(t.x, c.left, 1e-5f);
        EXPECT_NEAR(t.y, c.right, 1e-5f);
        EXPECT_NEAR(t.z, c.bottom, 1e-5f);
        EXPECT_NEAR(t.w, c.top, 1e-5f);
        EyeLayout rebuilt;
        rebuilt.Projection = EyeLayout::Frustum(t.x, t.y, t.z, t.w);
        const glm::vec4 again = rebuilt.Tangents();
        EXPECT_NEAR(again.x, c.left, 1e-5f);
        EXPECT_NEAR(again.w, c.top, 1e-5f);
    }
}

// The camera's clip planes replace the projection's depth range; where a point lands on screen does not
// change.
TEST(StereoLayout, ProjectionForTakesTheCameraDepthRangeAndKeepsTheShape) {
    EyeLayout eye;
    eye.Projection = glm::frustum(-0.12f, 0.08f, -0.1f, 0.1f, 0.1f, 10.0f);
    const glm::mat4 p = eye.ProjectionFor(0.002f, 20.0f);
    const auto ndc = [](const glm::mat4& m, const glm::vec3& v) {
        const glm::vec4 c = m * glm::vec4(v, 1.0f);
        return glm::vec3(c) / c.w;
    };
    EXPECT_NEAR(ndc(p, {0.0f, 0.0f, -0.002f}).z, -1.0f, 1e-4f);
    EXPECT_NEAR(ndc(p, {0.0f, 0.0f, -20.0f}).z, 1.0f, 1e-4f);
    for (const glm::vec3& v : {glm::vec3(0.3f, -0.2f, -1.0f), glm::vec3(-2.0f, 1.0f, -7.0f)}) {
        EXPECT_NEAR(ndc(p, v).x, ndc(eye.Projection, v).x, 1e-5f);
        EXPECT_NEAR(ndc(p, v).y, ndc(eye.Projection, v).y, 1e-5f);
    }
}

// The union holds each eye's view: its widest tangents, and an apex far enough behind the centre eye that
// the eye sitting furthest out still sees nothing outside it.
TEST(StereoLayout, TheUnionOfTheEyesHoldsBothViews) {
    StereoLayout layout;
    layout.Eyes[0].View = glm::translate(glm::mat4(1.0f), glm::vec3(0.5f, 0.0f, 0.0f));
    layout.Eyes[0].Projection = EyeLayout::Frustum(1.2f, 0.8f, 0.6f, 0.7f);
    layout.Eyes[0].Area = {0, 0, 400, 300};
    layout.Eyes[1].View = glm::translate(glm::mat4(1.0f), glm::vec3(-0.5f, 0.0f, 0.0f));
    layout.Eyes[1].Projection = EyeLayout::Frustum(0.8f, 1.2f, 0.6f, 0.7f);
    layout.Eyes[1].Area = {400, 0, 400, 300};
    const StereoUnion u = StereoUnion::Of(layout);
    EXPECT_FLOAT_EQ(u.TanX, 1.2f);
    EXPECT_FLOAT_EQ(u.TanY, 0.7f);
    EXPECT_EQ(u.PixelHeight, 300);
    EXPECT_NEAR(u.Back, 0.5f / 1.2f, 1e-6f);
    // The left eye's left edge at any depth lies on the union's left edge or inside it.
    for (const float depth : {0.5f, 3.0f, 100.0f}) {
        const float edge = -0.5f - 1.2f * depth;
        EXPECT_GE(edge, -u.TanX * (depth + u.Back) - 1e-4f) << depth;
    }
}

// Culled once for both eyes: every corner of each eye's own view volume, near and far, lies inside the cull
// volume, so nothing either eye sees is left out; and a line's pixel cap is one eye's.
TEST(StereoLayout, TheCullVolumeHoldsEachEyesViewVolumeBetweenTheCamerasClipPlanes) {
    StereoLayout layout;
    layout.Eyes[0].View = glm::translate(glm::mat4(1.0f), glm::vec3(2.0f, 0.5f, 0.0f));
    layout.Eyes[0].Projection = EyeLayout::Frustum(1.2f, 0.8f, 0.6f, 0.7f);
    layout.Eyes[0].Area = {0, 0, 400, 300};
    layout.Eyes[1].View = glm::translate(glm::mat4(1.0f), glm::vec3(-2.0f, 0.5f, 0.0f));
    layout.Eyes[1].Projection = EyeLayout::Frustum(0.8f, 1.2f, 0.6f, 0.7f);
    layout.Eyes[1].Area = {400, 0, 400, 300};
    const StereoUnion u = StereoUnion::Of(layout);
    constexpr float NEAR_CLIP = 0.05f;
    // Eyes far apart for the clip planes: the apex steps well back and the far plane must follow it.
    constexpr float FAR_CLIP = 10.0f;
    // The centre eye somewhere in the world, turned.
    const glm::mat4 centre = glm::rotate(glm::translate(glm::mat4(1.0f), glm::vec3(4.0f, -2.0f, 7.0f)), 0.7f,
                                         glm::normalize(glm::vec3(1.0f, 2.0f, 0.5f)));
    const glm::mat4 cull = u.CullProjection(NEAR_CLIP, FAR_CLIP) * u.CullView(centre);
    for (const EyeLayout& eye : layout.Eyes) {
        // Clip space of the eye back to the world.
        const glm::mat4 toWorld = glm::inverse(eye.ProjectionFor(NEAR_CLIP, FAR_CLIP) * eye.View * centre);
        for (const float x : {-1.0f, 1.0f}) {
            for (const float y : {-1.0f, 1.0f}) {
                for (const float z : {-1.0f, 1.0f}) {
                    const glm::vec4 world = toWorld * glm::vec4(x, y, z, 1.0f);
                    const glm::vec4 clip = cull * (world / world.w);
                    const float slack = 1e-4f * std::abs(clip.w);
                    SCOPED_TRACE(testing::Message() << x << " " << y << " " << z);
                    EXPECT_GT(clip.w, 0.0f);
                    EXPECT_LE(std::abs(clip.x), clip.w + slack);
                    EXPECT_LE(std::abs(clip.y), clip.w + slack);
                    EXPECT_LE(std::abs(clip.z), clip.w + slack);
                }
            }
        }
    }
    // 300 pixels over 2 x 0.7 tangent units.
    EXPECT_NEAR(u.PixelsPerUnit(300), 150.0f / 0.7f, 1e-3f);
    EXPECT_EQ(StereoUnion{}.PixelsPerUnit(300), 0.0f);
}

}  // namespace
