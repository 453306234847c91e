#include "gl_test_support.h"

#include "platform/gl/gl_lens_distortion.h"
#include "platform/render/stereo_layout.h"

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using gl_test::SIZE;
constexpr int HALF = SIZE / 2;

std::shared_ptr<platform::Material> Unlit(const platform::Color& color) {
    auto material = std::make_shared<platform::Material>(platform::Shader::Find("unlit_color"));
    material->SetColor("_Color", color);
    return material;
}

// Each eye's area a half of the square target; with the lens at the area's middle and one tangent unit
// spanning the area's width, the lens correction without coefficients shows each eye picture unchanged.
platform::StereoLayout Layout(float eyeOffset, float k1) {
    platform::StereoLayout layout;
    for (int i = 0; i < 2; ++i) {
        platform::EyeLayout& eye = layout.Eyes[static_cast<size_t>(i)];
        eye.Area = {i * HALF, 0, HALF, SIZE};
        eye.View =
            glm::translate(glm::mat4(1.0f), glm::vec3((i == 0 ? 1.0f : -1.0f) * eyeOffset, 0.0f, 0.0f));
        eye.Projection = platform::EyeLayout::Frustum(0.5f, 0.5f, 1.0f, 1.0f);
        eye.LensX = static_cast<float>(i * HALF + HALF / 2);
        eye.LensY = static_cast<float>(HALF);
    }
    layout.PixelsPerTan = static_cast<float>(HALF);
    layout.K1 = k1;
    return layout;
}

struct Centroid {
    double x = 0.0;
    double y = 0.0;
    int count = 0;
};

// The green pixels of the picture in [x0, x1).
Centroid Green(const std::vector<uint8_t>& rgb, int x0, int x1) {
    Centroid c;
    for (int y = 0; y < SIZE; ++y) {
        for (int x = x0; x < x1; ++x) {
            const size_t i = (static_cast<size_t>(y) * SIZE + static_cast<size_t>(x)) * 3;
            if (rgb[i + 1] > 150 && rgb[i] < 80 && rgb[i + 2] < 80) {
                c.x += x;
                c.y += y;
                ++c.count;
            }
        }
    }
    if (c.count > 0) {
        c.x /= c.count;
        c.y /= c.count;
    }
    return c;
}

void Scene(platform::Engine& engine, const glm::vec3& ball) {
    gl_test::AddCamera(engine, {0.0f, 0.0f, -4.0f});
    gl_test::AddRenderer(engine, gl_test::SphereMesh(0.35f), Unlit(platform::Color(0.0f, 1.0f, 0.0f, 1.0f)),
                         ball);
}

// Both eyes see the ball ahead, each in its own half; the left eye, sitting to the left, sees it right of its
// middle and the right eye left of its middle, by the same amount.
TEST(GlStereo, TwoEyesSideBySideSeeTheSceneFromTheirOwnPlaces) {
    GL_TEST_REQUIRE_CONTEXT();
    platform::Engine engine;
    Scene(engine, glm::vec3(0.0f));
    platform::GlRenderer& renderer = gl_test::Renderer();
    const platform::StereoLayout layout = Layout(0.4f, 0.0f);
    engine.SetRenderHook([&](platform::Engine& e) { renderer.RenderCamerasStereo(e, layout); });
    engine.RunFrame();
    std::vector<uint8_t> rgb;
    renderer.ReadPixels(rgb);
    const Centroid left = Green(rgb, 0, HALF);
    const Centroid right = Green(rgb, HALF, SIZE);
    ASSERT_GT(left.count, 20);
    ASSERT_GT(right.count, 20);
    const double leftShift = left.x - (HALF / 2.0 - 0.5);
    const double rightShift = right.x - (HALF + HALF / 2.0 - 0.5);
    EXPECT_GT(leftShift, 2.0);
    EXPECT_LT(rightShift, -2.0);
    EXPECT_NEAR(leftShift, -rightShift, 1.0);
    EXPECT_NEAR(left.y, HALF - 0.5, 1.0);
    EXPECT_NEAR(left.count, right.count, left.count / 10);
    // The eyes' aspect is the camera's while it is drawn in stereo.
    EXPECT_FLOAT_EQ(platform::Camera::Main()->Aspect(2.0f), 0.5f);
}

// Through the lenses a ball off the lens axis moves towards the lens centre along its radius: barrel
// correction with a positive coefficient; without coefficients the eye pictures pass unchanged.
TEST(GlStereo, LensDistortionPullsPixelsRadiallyTowardsEachLensCentre) {
    GL_TEST_REQUIRE_CONTEXT();
    platform::Engine engine;
    Scene(engine, glm::vec3(0.8f, 1.6f, 0.0f));
    platform::GlRenderer& renderer = gl_test::Renderer();
    platform::GlLensDistortion lens;
    ASSERT_TRUE(lens.PrepareEyeTarget(SIZE, SIZE));
    const unsigned screen = gl_test::Shared().framebuffer->Id();
    platform::StereoLayout layout = Layout(0.0f, 0.0f);
    std::vector<uint8_t> eyes;
    std::vector<uint8_t> seen;
    engine.SetRenderHook([&](platform::Engine& e) {
        renderer.SetTarget(lens.EyeTarget().Id(), SIZE, SIZE);
        renderer.RenderCamerasStereo(e, layout);
        renderer.ReadPixels(eyes);
        renderer.SetTarget(screen, SIZE, SIZE);
        lens.Present(renderer, layout);
        renderer.ReadPixels(seen);
        if (const char* folder = std::getenv("GL_TEST_PICTURES")) {
            platform::WritePng(std::string(folder) + "/stereo-eyes.png", SIZE, SIZE, 3, eyes,
                               platform::RowOrder::BottomUp);
            platform::WritePng(std::string(folder) + "/stereo-lens.png", SIZE, SIZE, 3, seen,
                               platform::RowOrder::BottomUp);
        }
    });
    engine.RunFrame();
    for (const int x0 : {0, HALF}) {
        const Centroid before = Green(eyes, x0, x0 + HALF);
        const Centroid after = Green(seen, x0, x0 + HALF);
        ASSERT_GT(before.count, 20);
        EXPECT_NEAR(after.x, before.x, 0.5) << "eye at " << x0;
        EXPECT_NEAR(after.y, before.y, 0.5) << "eye at " << x0;
    }

    layout.K1 = 1.5f;
    engine.RunFrame();
    for (const int x0 : {0, HALF}) {
        const Centroid before = Green(eyes, x0, x0 + HALF);
        const Centroid after = Green(seen, x0, x0 + HALF);
        ASSERT_GT(after.count, 5) << "eye at " << x0;
        // Pixel centres lie half a pixel off the lens centre's coordinates.
        const double lensX = x0 + HALF / 2.0 - 0.5;
        const double lensY = HALF - 0.5;
        const double rBefore = std::hypot(before.x - lensX, before.y - lensY);
        const double rAfter = std::hypot(after.x - lensX, after.y - lensY);
        EXPECT_LT(rAfter, rBefore - 3.0) << "eye at " << x0;
        const double angleBefore = std::atan2(before.y - lensY, before.x - lensX);
        const double angleAfter = std::atan2(after.y - lensY, after.x - lensX);
        EXPECT_NEAR(angleAfter, angleBefore, 0.12) << "eye at " << x0;
        EXPECT_LT(after.count, before.count) << "eye at " << x0;
    }
    renderer.SetTarget(screen, SIZE, SIZE);
}

}  // namespace
