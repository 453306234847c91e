/*
 * Renders into the shared test framebuffer and reads the pixels back to check how cameras share a
 * picture and when added passes run. The first test draws two cameras by hand into two viewports
 * and measures the sphere in both halves. The second lets the renderer walk the cameras itself,
 * while two passes and a watcher component write to one journal, so their relative order can be
 * compared as a single list.
 */
#include "gl_test_support.h"
#include "platform/core_test_support.h"

#include "platform/core/behaviour.h"
#include "platform/gl/gl_pass.h"
#include "platform/render/viewport.h"

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using core_test::CameraWatcher;
using gl_test::Picture;
using gl_test::Rgb;
using platform::Viewport;
using Journal = std::vector<std::string>;

constexpr int HALF = gl_test::SIZE / 2;

std::shared_ptr<platform::Material> Unlit(const platform::Color& color) {
    auto material = std::make_shared<platform::Material>(platform::Shader::Find("unlit_color"));
    material->SetColor("_Color", color);
    return material;
}

bool IsGreen(const Rgb& c) {
    return c.g > 200 && c.r < 50 && c.b < 50;
}

// Green pixels from (x, y) on in steps of (dx, dy), while they last.
int GreenRun(const Picture& picture, int x, int y, int dx, int dy) {
    // The start pixel counts, and the run is 0 when that pixel is not green. Two opposite runs
    // from one pixel therefore count it twice, which is why their sum is reduced by 1 where a
    // width is measured.
    int count = 0;
    while (x >= 0 && y >= 0 && x < gl_test::SIZE && y < gl_test::SIZE && IsGreen(picture.At(x, y))) {
        ++count;
        x += dx;
        y += dy;
    }
    return count;
}

}  // namespace

// Two eyes side by side: each camera clears and draws only its half, and a camera without an aspect of its
// own projects with its viewport's, so the sphere stays round in a tall half-width viewport.
TEST(GlRendererViewport, TwoEyesSideBySideKeepTheirHalvesAndTheirShape) {
    GL_TEST_REQUIRE_CONTEXT();
    platform::Engine engine;
    auto& left = gl_test::AddCamera(engine, {0.0f, 0.0f, -4.0f});
    left.SetBackgroundColor(platform::Color(1.0f, 0.0f, 0.0f, 1.0f));
    auto& right = gl_test::AddCamera(engine, {0.0f, 0.0f, -4.0f});
    right.SetBackgroundColor(platform::Color(0.0f, 0.0f, 1.0f, 1.0f));
    // Without an aspect of its own the camera takes the viewport's, here half as wide as high.
    // With a fixed aspect of 1 the sphere would come out at half its proper width.
    for (platform::Camera* eye : {&left, &right}) {
        eye->ResetAspect();
    }
    gl_test::AddRenderer(engine, gl_test::SphereMesh(0.5f), Unlit(platform::Color(0.0f, 1.0f, 0.0f, 1.0f)));
    platform::GlRenderer& renderer = gl_test::Renderer();
    // The frame is begun once for both cameras, which is why the frame's camera count comes to 2.
    engine.SetRenderHook([&](platform::Engine&) {
        renderer.BeginFrame();
        renderer.RenderCamera(left, Viewport{0, 0, HALF, gl_test::SIZE});
        renderer.RenderCamera(right, Viewport{HALF, 0, HALF, gl_test::SIZE});
    });
    engine.RunFrame();
    Picture picture;
    renderer.ReadPixels(picture.pixels);

    EXPECT_EQ(renderer.LastFrame().Cameras, 2);
    const Rgb leftCorner = picture.At(1, 1);
    const Rgb rightCorner = picture.At(gl_test::SIZE - 2, 1);
    EXPECT_EQ(leftCorner.r, 255);
    EXPECT_EQ(leftCorner.b, 0);
    EXPECT_EQ(rightCorner.b, 255);
    EXPECT_EQ(rightCorner.r, 0);
    for (const int centreX : {HALF / 2, HALF + HALF / 2}) {
        const int y = gl_test::SIZE / 2;
        ASSERT_TRUE(IsGreen(picture.At(centreX, y))) << "eye centred at " << centreX;
        const int across = GreenRun(picture, centreX, y, 1, 0) + GreenRun(picture, centreX, y, -1, 0) - 1;
        const int down = GreenRun(picture, centreX, y, 0, 1) + GreenRun(picture, centreX, y, 0, -1) - 1;
        EXPECT_GT(across, 10);
        EXPECT_NEAR(across, down, 2) << "eye centred at " << centreX;
    }
}

namespace {

// Records its steps; its overlay paints the bottom-left 8x8 pixels in its colour.
class RecordingPass : public platform::GlPass {
public:
    // The journal is not owned; it is shared with the other recorders and has to exist while
    // frames are rendered.
    RecordingPass(std::string passName, Journal& into, platform::Color paint)
        : name(std::move(passName)), journal(&into), color(paint) {}
    void RenderInCamera(platform::GlRenderer&, const platform::GlCameraView& view) override {
        journal->push_back(name + ":" + view.Camera->Owner().Name());
        views.push_back(view);
    }
    void RenderOverlay(platform::GlRenderer&, const Viewport& target) override {
        journal->push_back(name + ":overlay");
        overlayTarget = target;
        glEnable(GL_SCISSOR_TEST);
        // glClear ignores the viewport but obeys the scissor box, so this is what limits the clear
        // to 8x8 pixels. The test is switched off again afterwards, or later drawing would be cut
        // to the same square.
        glScissor(0, 0, 8, 8);
        glClearColor(color.r, color.g, color.b, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glDisable(GL_SCISSOR_TEST);
    }
    std::string name;
    Journal* journal;
    platform::Color color;
    std::vector<platform::GlCameraView> views;
    Viewport overlayTarget;
};

}  // namespace

TEST(GlRendererPasses, RunInTheOrderAddedInsideEachCameraAndThenOverEverything) {
    GL_TEST_REQUIRE_CONTEXT();
    std::string error;
    // A renderer of its own keeps the added passes out of the shared one that other tests draw
    // with.
    std::unique_ptr<platform::GlRenderer> renderer =
        platform::GlRenderer::Create(std::string(PLANET_SOURCE_DIR) + "/assets/shaders", error);
    ASSERT_TRUE(renderer) << error;
    renderer->SetTarget(gl_test::Shared().framebuffer->Id(), gl_test::SIZE, gl_test::SIZE);
    Journal journal;
    // The renderer takes ownership and hands back the base type. The cast holds because the object
    // is the one made in this very call.
    auto& first = static_cast<RecordingPass&>(renderer->AddPass(
        std::make_unique<RecordingPass>("A", journal, platform::Color(1.0f, 0.0f, 0.0f, 1.0f))));
    auto& second = static_cast<RecordingPass&>(renderer->AddPass(
        std::make_unique<RecordingPass>("B", journal, platform::Color(0.0f, 0.0f, 1.0f, 1.0f))));

    platform::Engine engine;
    auto& front = gl_test::AddCamera(engine, {0.0f, 0.0f, -4.0f});
    front.Owner().SetName("Front");
    // Front is created first but has the higher depth, so Back renders before it. Clearing depth
    // alone lets Front keep the colours Back has drawn.
    front.SetDepth(1.0f);
    front.SetClearFlags(platform::CameraClearFlags::Depth);
    auto& back = gl_test::AddCamera(engine, {0.0f, 1.0f, -5.0f});
    back.Owner().SetName("Back");
    engine.CreateObject("watcher").AddComponent<CameraWatcher>(journal);
    gl_test::AddRenderer(engine, gl_test::SphereMesh(1.0f), Unlit(platform::Color(0.0f, 1.0f, 0.0f, 1.0f)));
    engine.SetRenderHook([&](platform::Engine& e) { renderer->RenderCameras(e); });
    engine.SetUiHook([&](platform::Engine& e) { renderer->RenderOverlay(e); });
    engine.RunFrame();
    Picture picture;
    renderer->ReadPixels(picture.pixels);

    EXPECT_EQ(journal, (Journal{"pre:Back", "A:Back", "B:Back", "post:Back", "pre:Front", "A:Front",
                                "B:Front", "post:Front", "A:overlay", "B:overlay"}));
    ASSERT_EQ(first.views.size(), 2u);
    const platform::GlCameraView& seen = first.views[0];
    EXPECT_EQ(seen.Viewport, (Viewport{0, 0, gl_test::SIZE, gl_test::SIZE}));
    // The product must match exactly: the aspect is 1 because the viewport is square, and the
    // first recorded view is Back's.
    EXPECT_EQ(seen.ViewProjection, back.ProjectionMatrix(1.0f) * back.WorldToCameraMatrix());
    EXPECT_NEAR(glm::distance(seen.Eye, glm::vec3(0.0f, 1.0f, -5.0f)), 0.0f, 1e-5f);
    EXPECT_EQ(second.overlayTarget, (Viewport{0, 0, gl_test::SIZE, gl_test::SIZE}));
    // The later pass paints over the earlier one, and both over the scene, which shows elsewhere.
    const Rgb corner = picture.At(2, 2);
    EXPECT_EQ(corner.b, 255);
    EXPECT_EQ(corner.r, 0);
    EXPECT_TRUE(IsGreen(picture.Center()));
}
