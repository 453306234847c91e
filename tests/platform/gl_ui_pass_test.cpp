#include "gl_test_support.h"
#include "ui_test_support.h"

#include "platform/gl/gl_ui_pass.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_layout.h"

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <vector>

using namespace platform;

namespace {

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;
    // Bottom-up rows, like the screen's y.
    gl_test::Rgb At(int x, int y) const {
        const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3;
        return {rgb[i], rgb[i + 1], rgb[i + 2]};
    }
    // Pixels inside [x0, x1) x [y0, y1) brighter than `level` in every channel.
    int CountWhite(int x0, int y0, int x1, int y1, int level = 128) const {
        int n = 0;
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                const gl_test::Rgb c = At(x, y);
                n += c.r > level && c.g > level && c.b > level ? 1 : 0;
            }
        }
        return n;
    }
};

// A dialog-like canvas made for 320x180: a red button with a white label, and a white caption above it.
class GlUiPassTest : public ui_test::UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        UiLayout::RunInEveryFrame(engine);
        Canvas& canvas = MakeCanvas("Canvas", {320, 180});
        button = &MakeButton(canvas.Owner(), "Button", {20, 20}, {100, 40});
        button->TargetGraphic()->SetColor(Color(1, 0, 0, 1));
        SceneObject& label = ui::CreateUiObject(button->Owner(), "Label");
        label.GetComponent<RectTransform>()->Stretch();
        Text& labelText = label.AddComponent<Text>();
        labelText.SetText("OK");
        labelText.SetFontSize(20);
        labelText.SetColor(Color::White());
        labelText.SetAlignment(TextAnchor::MiddleCenter);
        SceneObject& caption = Place(canvas.Owner(), "Caption", {0, 0}, {0, 0}, {0, 0}, {200, 30}, {20, 100});
        Text& captionText = caption.AddComponent<Text>();
        captionText.SetText("Hello");
        captionText.SetFontSize(16);
        captionText.SetColor(Color::White());
    }
    void TearDown() override {
        if (gl_test::Shared().renderer) {
            gl_test::Renderer().SetTarget(gl_test::Shared().framebuffer->Id(), gl_test::SIZE, gl_test::SIZE);
        }
        UiFixture::TearDown();
    }

    Picture Draw(GlUiPass& pass, GlFramebuffer& target, int width, int height) {
        Screen::SetSize(width, height);
        GlRenderer& renderer = gl_test::Renderer();
        renderer.SetTarget(target.Id(), width, height);
        glBindFramebuffer(GL_FRAMEBUFFER, target.Id());
        glViewport(0, 0, width, height);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        // The pass builds once per engine frame.
        RunFrame();
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        pass.RenderOverlay(renderer, renderer.Target());
        glEnable(GL_DEPTH_TEST);
        Picture p{width, height, {}};
        renderer.ReadPixels(p.rgb);
        return p;
    }

    Button* button = nullptr;
};

TEST_F(GlUiPassTest, ButtonAndTextLandWhereTheirRectsAreAtTwoScales) {
    GL_TEST_REQUIRE_CONTEXT();
    GlUiPass pass;
    int whiteLabel[2] = {0, 0};
    int whiteCaption[2] = {0, 0};
    for (int s = 1; s <= 2; ++s) {
        GlFramebuffer target;
        ASSERT_TRUE(target.Resize(320 * s, 180 * s));
        const Picture p = Draw(pass, target, 320 * s, 180 * s);
        const std::string at = "scale " + std::to_string(s);
        // Inside the button, away from its label: red. Just outside it: the cleared background.
        const gl_test::Rgb inside = p.At(25 * s, 25 * s);
        EXPECT_GT(inside.r, 240) << at;
        EXPECT_LT(inside.g, 10) << at;
        for (const glm::ivec2 outside :
             {glm::ivec2(19, 40), glm::ivec2(121, 40), glm::ivec2(60, 19), glm::ivec2(60, 61)}) {
            const gl_test::Rgb c = p.At(outside.x * s, outside.y * s);
            EXPECT_LT(c.r + c.g + c.b, 10) << at << " at " << outside.x << "," << outside.y;
        }
        EXPECT_GT(p.At(21 * s, 21 * s).r, 240) << at;
        EXPECT_GT(p.At(119 * s - 1, 59 * s - 1).r, 240) << at;
        // The label is centred on the button: white pixels in the middle third, none near its ends.
        whiteLabel[s - 1] = p.CountWhite(53 * s, 25 * s, 87 * s, 55 * s);
        EXPECT_GT(whiteLabel[s - 1], 0) << at;
        EXPECT_EQ(p.CountWhite(20 * s, 20 * s, 45 * s, 60 * s), 0) << at;
        EXPECT_EQ(p.CountWhite(95 * s, 20 * s, 120 * s, 60 * s), 0) << at;
        // The caption hangs from the top-left of its rect (y 100..130) and nothing white lies between.
        whiteCaption[s - 1] = p.CountWhite(20 * s, 110 * s, 80 * s, 130 * s);
        EXPECT_GT(whiteCaption[s - 1], 0) << at;
        EXPECT_EQ(p.CountWhite(0, 62 * s, 320 * s, 100 * s), 0) << at;
    }
    // Glyphs follow the canvas scale: twice the scale covers about four times the pixels.
    for (const int* counts : {whiteLabel, whiteCaption}) {
        const double ratio = static_cast<double>(counts[1]) / counts[0];
        EXPECT_GT(ratio, 3.0);
        EXPECT_LT(ratio, 5.0);
    }
}

TEST_F(GlUiPassTest, AnUnchangedFrameUploadsNothingAndBatchesStayFew) {
    GL_TEST_REQUIRE_CONTEXT();
    GlUiPass pass;
    GlFramebuffer target;
    ASSERT_TRUE(target.Resize(320, 180));
    Draw(pass, target, 320, 180);
    EXPECT_EQ(pass.LastFrame().Uploads, 1);
    // Plain quads and glyphs share the atlas: one draw call for the whole canvas.
    EXPECT_EQ(pass.LastFrame().DrawCalls, 1);
    Draw(pass, target, 320, 180);
    EXPECT_EQ(pass.LastFrame().Uploads, 0);
    button->Owner().FindChild("Label")->GetComponent<Text>()->SetText("GO");
    Draw(pass, target, 320, 180);
    EXPECT_EQ(pass.LastFrame().Uploads, 1);
}

// A world-space canvas 5 units ahead: red on its left half, blue on its right, seen by the camera whose
// culling mask holds its layer.
TEST_F(GlUiPassTest, WorldSpaceCanvasIsDrawnWhereItsTransformPutsIt) {
    GL_TEST_REQUIRE_CONTEXT();
    std::string error;
    const std::string folder = std::string(PLANET_SOURCE_DIR) + "/assets/shaders";
    std::unique_ptr<GlRenderer> renderer = GlRenderer::Create(folder, error);
    ASSERT_NE(renderer, nullptr) << error;
    GlFramebuffer target;
    ASSERT_TRUE(target.Resize(gl_test::SIZE, gl_test::SIZE));
    renderer->SetTarget(target.Id(), gl_test::SIZE, gl_test::SIZE);
    renderer->AddPass(std::make_unique<GlUiPass>());
    engine.SetRenderHook([&](Engine& e) { renderer->RenderCameras(e); });
    engine.SetUiHook([&](Engine& e) { renderer->RenderOverlay(e); });
    Camera& camera = gl_test::AddCamera(engine, {0, 0, 0});
    // The overlay canvas of the fixture stays out of the way.
    engine.ActiveScene().Root(0).SetActive(false);

    Canvas& canvas = MakeCanvas("VrOptions", {0, 0});
    canvas.SetRenderMode(CanvasRenderMode::WorldSpace);
    canvas.Owner().SetLayer(5);
    canvas.Owner().GetComponent<RectTransform>()->SetSizeDelta({200, 200});
    canvas.Owner().Transform().SetPosition({0, 0, 5});
    canvas.Owner().Transform().SetLocalScale(glm::vec3(0.01f));
    SceneObject& left = Place(canvas.Owner(), "Left", {0, 0}, {0.5f, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    left.AddComponent<Image>().SetColor(Color(1, 0, 0, 1));
    SceneObject& right = Place(canvas.Owner(), "Right", {0.5f, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    right.AddComponent<Image>().SetColor(Color(0, 0, 1, 1));

    std::vector<uint8_t> rgb;
    auto at = [&](int x, int y) {
        const size_t i = (static_cast<size_t>(y) * gl_test::SIZE + static_cast<size_t>(x)) * 3;
        return gl_test::Rgb{rgb[i], rgb[i + 1], rgb[i + 2]};
    };
    engine.RunFrame();
    renderer->ReadPixels(rgb);
    // 2 units wide at 5 units with a 40-degree field: about 55% of the picture, centred.
    const int mid = gl_test::SIZE / 2;
    EXPECT_GT(at(mid - 15, mid).r, 240);
    EXPECT_LT(at(mid - 15, mid).b, 10);
    EXPECT_GT(at(mid + 15, mid).b, 240);
    EXPECT_LT(at(mid + 15, mid).r, 10);
    EXPECT_EQ(at(5, mid).r + at(5, mid).b, 0);
    EXPECT_EQ(at(mid, 5).r + at(mid, 5).b, 0);
    camera.SetCullingMask(~(1u << 5));
    engine.RunFrame();
    renderer->ReadPixels(rgb);
    EXPECT_EQ(at(mid - 15, mid).r, 0);
}

}  // namespace
