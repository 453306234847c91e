/*
 * Draws small scenes off screen and judges the result by single pixels: hue, brightness or exact
 * colour at the centre, a corner or a chosen offset. A typical test fills an engine with a camera,
 * a sun and a sphere, takes a picture through the shared renderer and compares it with a second
 * one in which a single setting differs. Since that renderer and its caches live on between tests,
 * checks on uploads and cached meshes work with differences, not with absolute counts. Tests that
 * switch shared state, such as the current context or the log, put it back at their end.
 */
#include "gl_test_support.h"

#include "support/temp_folder.h"

#include "platform/core/behaviour.h"
#include "platform/render/atmosphere.h"
#include "platform/render/line_renderer.h"
#include "platform/render/text_mesh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

using gl_test::Picture;
using gl_test::Rgb;
using platform::Color32;

// The camera looks along +z from here, with +x to the right, so the side of a sphere at the origin
// that it sees is the one towards -z.
const glm::vec3 EYE(0.0f, 0.0f, -3.2f);
// Shining along the camera's view: the side the camera sees is lit.
const glm::vec3 FROM_BEHIND_CAMERA(0.0f, 0.0f, 1.0f);
// Shining towards the camera: the side it sees is night.
const glm::vec3 TOWARDS_CAMERA(0.0f, 0.0f, -1.0f);

struct HueCase {
    Color32 day;
};

class SurfaceHue : public ::testing::TestWithParam<HueCase> {};

// Hue is compared apart from brightness, because lighting scales the channels together but should
// not shift the colour. Brightness is the sum of the three channels, at most 765, so the tolerance
// of 40 is about 5 percent of the range.
TEST_P(SurfaceHue, LitCentreHasTheTextureHue) {
    GL_TEST_REQUIRE_CONTEXT();
    platform::Engine engine;
    gl_test::AddCamera(engine, EYE);
    gl_test::AddSun(engine, FROM_BEHIND_CAMERA);
    gl_test::AddRenderer(engine, gl_test::SphereMesh(), gl_test::SurfaceMaterial(GetParam().day));
    Picture picture;
    picture.Take(engine);

    const Rgb centre = picture.Center();
    const Rgb texture{GetParam().day.r, GetParam().day.g, GetParam().day.b};
    EXPECT_LT(gl_test::HueDistance(gl_test::Hue(centre), gl_test::Hue(texture)), 8.0)
        << centre.r << "," << centre.g << "," << centre.b;
    // Full sun brings the darkened colour multiplier back to about the texture's own brightness.
    EXPECT_NEAR(gl_test::Brightness(centre), gl_test::Brightness(texture), 40);
    // The corner is beyond the sphere: background.
    EXPECT_EQ(gl_test::Brightness(picture.At(1, 1)), 0);
}

TEST_P(SurfaceHue, SameOnAnEsContext) {
    GL_TEST_REQUIRE_CONTEXT();
    std::string error;
    auto es = platform::EglContext::Create(error, platform::EglContext::Api::EsOnly);
    if (!es) {
        GTEST_SKIP() << "no OpenGL ES 3.0 context: " << error;
    }
    // Declared outside the block so that the colour outlives the GL objects. The block ends before
    // the context goes, because the framebuffer and the renderer have to release their names while
    // the context that made them is still current.
    Rgb centre;
    {
        platform::GlFramebuffer framebuffer;
        ASSERT_TRUE(framebuffer.Resize(gl_test::SIZE, gl_test::SIZE));
        auto renderer =
            platform::GlRenderer::Create(std::string(PLANET_SOURCE_DIR) + "/assets/shaders", error);
        ASSERT_NE(renderer, nullptr) << error;
        renderer->SetTarget(framebuffer.Id(), gl_test::SIZE, gl_test::SIZE);
        platform::Engine engine;
        gl_test::AddCamera(engine, EYE);
        gl_test::AddSun(engine, FROM_BEHIND_CAMERA);
        auto material = gl_test::SurfaceMaterial(GetParam().day);
        // Every keyword on, so each part of the source builds as GLSL ES; the layers are neutral (land, no
        // lights, flat).
        material->SetTexture("_SpecMap", gl_test::SolidTexture({0, 0, 0, 0}));
        material->SetTexture("_Illum", gl_test::SolidTexture({0, 0, 0, 255}));
        material->SetTexture("_BumpMap", gl_test::SolidTexture({128, 128, 255, 255}));
        material->SetFloat("_BumpScale", 1.0f);
        material->EnableKeyword("_NORMALMAP");
        material->EnableKeyword("_SPECGLOSSMAP");
        material->EnableKeyword("_EMISSION");
        gl_test::AddRenderer(engine, gl_test::SphereMesh(), material);
        // The hook draws with this test's own renderer, since objects of the shared one belong to
        // the other context.
        engine.SetRenderHook([&renderer](platform::Engine& e) { renderer->RenderCameras(e); });
        engine.RunFrame();
        std::vector<uint8_t> pixels;
        renderer->ReadPixels(pixels);
        // Byte offset of the centre pixel: whole rows of SIZE pixels first, then the column, with
        // three bytes per pixel.
        const size_t i = (static_cast<size_t>(gl_test::SIZE / 2) * gl_test::SIZE + gl_test::SIZE / 2) * 3;
        centre = {pixels[i], pixels[i + 1], pixels[i + 2]};
    }
    es.reset();
    // The tests that follow draw with the shared context, so it has to be current again even
    // though this test is done drawing.
    ASSERT_TRUE(gl_test::Shared().context->MakeCurrent());
    const Rgb texture{GetParam().day.r, GetParam().day.g, GetParam().day.b};
    EXPECT_LT(gl_test::HueDistance(gl_test::Hue(centre), gl_test::Hue(texture)), 8.0)
        << centre.r << "," << centre.g << "," << centre.b;
}

// Both tests of the suite run once per colour, so a mistake such as swapped channels cannot hide
// behind one lucky hue.
INSTANTIATE_TEST_SUITE_P(Colours, SurfaceHue,
                         ::testing::Values(HueCase{{200, 60, 40}}, HueCase{{40, 160, 60}},
                                           HueCase{{30, 59, 117}}, HueCase{{210, 180, 40}}));

TEST(GlRenderer, NightSideShowsTheNightLightsColour) {
    GL_TEST_REQUIRE_CONTEXT();
    platform::Engine engine;
    gl_test::AddCamera(engine, EYE);
    gl_test::AddSun(engine, TOWARDS_CAMERA);
    auto material = gl_test::SurfaceMaterial({200, 60, 40});
    material->SetTexture("_Illum", gl_test::SolidTexture({20, 180, 230}, platform::TextureFormat::RGB24));
    gl_test::AddRenderer(engine, gl_test::SphereMesh(), material);

    Picture dark;
    dark.Take(engine);
    // Without the keyword the texture is not shown.
    EXPECT_LT(gl_test::Brightness(dark.Center()), 12);

    // The keyword changes on a material that has already been drawn, so the next frame has to pick
    // another shader variant and not keep the one from before.
    material->EnableKeyword("_EMISSION");
    Picture night;
    night.Take(engine);
    const Rgb c = night.Center();
    // The lights' colour has to arrive nearly unchanged, channel by channel: on the night side the
    // sun adds nothing to it.
    EXPECT_NEAR(c.r, 20, 6);
    EXPECT_NEAR(c.g, 180, 6);
    EXPECT_NEAR(c.b, 230, 6);
}

TEST(GlRenderer, NightLightsStayOffOnTheDaySide) {
    GL_TEST_REQUIRE_CONTEXT();
    platform::Engine engine;
    gl_test::AddCamera(engine, EYE);
    gl_test::AddSun(engine, FROM_BEHIND_CAMERA);
    auto material = gl_test::SurfaceMaterial({200, 60, 40});
    material->SetTexture("_Illum", gl_test::SolidTexture({20, 180, 230}, platform::TextureFormat::RGB24));
    material->EnableKeyword("_EMISSION");
    gl_test::AddRenderer(engine, gl_test::SphereMesh(), material);
    Picture picture;
    picture.Take(engine);
    // If the lights were added in daylight as well, their blue-green would pull the hue away from
    // the surface's red.
    EXPECT_LT(gl_test::HueDistance(gl_test::Hue(picture.Center()), gl_test::Hue({200, 60, 40})), 8.0);
}

TEST(GlRenderer, TerminatorRunsFromDayToNight) {
    GL_TEST_REQUIRE_CONTEXT();
    platform::Engine engine;
    gl_test::AddCamera(engine, EYE);
    // Sun from the left: the left half of the disc is lit.
    gl_test::AddSun(engine, glm::vec3(1.0f, 0.0f, 0.0f));
    auto material = gl_test::SurfaceMaterial({200, 200, 200});
    // Pure blue lights over a grey surface keep the two apart: red can come from sunlight alone,
    // so a low red with a high blue means night.
    material->SetTexture("_Illum", gl_test::SolidTexture({0, 0, 255}, platform::TextureFormat::RGB24));
    material->EnableKeyword("_EMISSION");
    gl_test::AddRenderer(engine, gl_test::SphereMesh(), material);
    Picture picture;
    picture.Take(engine);
    const int y = gl_test::SIZE / 2;
    const Rgb day = picture.At(gl_test::SIZE / 2 - 30, y);
    const Rgb night = picture.At(gl_test::SIZE / 2 + 30, y);
    EXPECT_GT(day.r, 100);
    EXPECT_LT(night.r, 10);
    EXPECT_GT(night.b, 200);
}

// Night below n·l = -0.2, day above 0.2, as the cloud layer's default ramp.
std::shared_ptr<platform::Texture2D> LightingLut() {
    auto lut = std::make_shared<platform::Texture2D>(1, 64, platform::TextureFormat::ARGB32, false);
    for (int y = 0; y < 64; ++y) {
        // Row y stands for n·l = 2y/64 - 1. The ramp is 0 up to y = 25, reaches 0.5 at y = 32,
        // where the light grazes the surface, and is 1 from y = 39 on.
        const float t = std::clamp((static_cast<float>(y) / 64.0f - 0.4f) / 0.2f, 0.0f, 1.0f);
        lut->SetPixel(0, y, platform::Color(t, t, t, 1.0f));
    }
    // Without clamping, a lookup at either end could wrap round and mix full day with full night.
    lut->SetWrapMode(platform::TextureWrapMode::Clamp);
    lut->Apply();
    return lut;
}

// The single coverage colour fills the whole layer, so the centre pixel speaks for all of it. The
// transparent queue makes the layer draw after the opaque surface it blends with.
std::shared_ptr<platform::Material> CloudMaterial(const Color32& coverage) {
    auto material = std::make_shared<platform::Material>(platform::Shader::Find("clouds"));
    material->SetTexture("_MainTex", gl_test::SolidTexture(coverage));
    material->SetTexture("_LightingLut", LightingLut());
    material->SetColor("_Color", platform::Color::White());
    material->SetRenderQueue(platform::RenderQueue::Transparent);
    return material;
}

TEST(GlRenderer, CloudCoverageBrightensTheSurface) {
    GL_TEST_REQUIRE_CONTEXT();
    struct Case {
        Color32 coverage;
        bool brighter;
    };
    // Alpha gates the grey level, so a transparent or black layer adds nothing.
    const Case cases[] = {{{255, 255, 255, 255}, true}, {{255, 255, 255, 128}, true}, {{0, 0, 0, 0}, false}};
    // Negative means there is no earlier case. The order of the cases matters: full coverage comes
    // first so that half coverage has a gain to be compared with.
    int previous = -1;
    for (const Case& c : cases) {
        platform::Engine engine;
        gl_test::AddCamera(engine, EYE);
        gl_test::AddSun(engine, FROM_BEHIND_CAMERA);
        gl_test::AddRenderer(engine, gl_test::SphereMesh(), gl_test::SurfaceMaterial({30, 59, 117}));
        Picture bare;
        bare.Take(engine);
        // Added to the scene already pictured, so the clouds are the only difference between the
        // two shots. The radius of 1.01 puts the layer just in front of the surface, where the
        // depth test does not hide it.
        gl_test::AddRenderer(engine, gl_test::SphereMesh(1.01f), CloudMaterial(c.coverage));
        Picture clouded;
        clouded.Take(engine);
        const int gain = gl_test::Brightness(clouded.Center()) - gl_test::Brightness(bare.Center());
        if (c.brighter) {
            EXPECT_GT(gain, 60) << int(c.coverage.a);
        } else {
            // Exactly zero: a layer that adds nothing must not change even the rounding of the
            // pixel.
            EXPECT_EQ(gain, 0);
        }
        if (previous >= 0 && c.brighter) {
            EXPECT_LT(gain, previous) << "half coverage brightens less than full";
        }
        previous = gain;
    }
}

TEST(GlRenderer, CloudLightKeywordsSelectTheCloudLights) {
    GL_TEST_REQUIRE_CONTEXT();
    platform::Engine engine;
    gl_test::AddCamera(engine, EYE);
    // The scene's light is behind the sphere; the cloud layer's own light comes from the camera side.
    gl_test::AddSun(engine, TOWARDS_CAMERA);
    auto clouds = CloudMaterial({255, 255, 255, 255});
    gl_test::AddRenderer(engine, gl_test::SphereMesh(1.01f), clouds);
    Picture unlit;
    unlit.Take(engine);
    EXPECT_LT(gl_test::Brightness(unlit.Center()), 30);

    // The light stands on the camera's side, far enough away that its rays are almost parallel.
    // Position and colour have to be set as well as the keyword, which alone decides whether the
    // light counts.
    clouds->SetVector("_Light1Position", glm::vec4(0.0f, 0.0f, -10000.0f, 1.0f));
    clouds->SetColor("_Light1Color", platform::Color::White());
    clouds->EnableKeyword("LIGHT_1");
    Picture lit;
    lit.Take(engine);
    EXPECT_GT(gl_test::Brightness(lit.Center()), 600);
}

TEST(GlRenderer, CloudsFadeNearTheCamera) {
    GL_TEST_REQUIRE_CONTEXT();
    platform::Engine engine;
    gl_test::AddCamera(engine, EYE);
    gl_test::AddSun(engine, FROM_BEHIND_CAMERA);
    auto clouds = CloudMaterial({255, 255, 255, 255});
    gl_test::AddRenderer(engine, gl_test::SphereMesh(1.01f), clouds);
    // The sphere's near point is 2.19 away.
    clouds->EnableKeyword("TRELM_A");
    // The near point at 2.19 lies inside this radius, so the layer vanishes completely. With the
    // radius of 1 set later the point lies outside and the clouds show at full strength.
    clouds->SetFloat("_FadeRadius", 3.0f);
    clouds->SetFloat("_FadeScale", 1.0f);
    Picture faded;
    faded.Take(engine);
    EXPECT_EQ(gl_test::Brightness(faded.Center()), 0);
    clouds->SetFloat("_FadeRadius", 1.0f);
    Picture shown;
    shown.Take(engine);
    EXPECT_GT(gl_test::Brightness(shown.Center()), 600);
}

// At the centre of the disc the surface faces both the sun and the camera, so a mirror reflection
// goes straight back to the eye. That is where the glint must be, and the mask is the only thing
// that differs between the two runs.
TEST(GlRenderer, GlossMaskMakesWaterGlintAndLandNot) {
    GL_TEST_REQUIRE_CONTEXT();
    int brightness[2] = {0, 0};
    const Color32 masks[2] = {{0, 0, 0, 0}, {255, 255, 255, 255}};
    for (int i = 0; i < 2; ++i) {
        platform::Engine engine;
        gl_test::AddCamera(engine, EYE);
        gl_test::AddSun(engine, FROM_BEHIND_CAMERA);
        auto material = gl_test::SurfaceMaterial({30, 59, 117});
        material->SetTexture("_SpecMap", gl_test::SolidTexture(masks[i]));
        material->EnableKeyword("_SPECGLOSSMAP");
        gl_test::AddRenderer(engine, gl_test::SphereMesh(), material);
        Picture picture;
        picture.Take(engine);
        brightness[i] = gl_test::Brightness(picture.Center());
    }
    EXPECT_GT(brightness[1], brightness[0] + 100);
}

TEST(GlRenderer, NormalMapTiltsTheShading) {
    GL_TEST_REQUIRE_CONTEXT();
    int brightness[3] = {0, 0, 0};
    // Flat, and tilted by about 45° towards increasing u with relief scales 1 and 0.
    const Color32 normals[3] = {{128, 128, 255}, {218, 128, 218}, {218, 128, 218}};
    // The channel value 218 decodes to 218 / 255 * 2 - 1 = 0.71, and 128 to about 0. The normal
    // (0.71, 0, 0.71) meets the light at 45°, so the centre keeps about 0.71 of its diffuse light,
    // until a scale of 0 makes the same texture flat again.
    const float scales[3] = {1.0f, 1.0f, 0.0f};
    for (int i = 0; i < 3; ++i) {
        platform::Engine engine;
        gl_test::AddCamera(engine, EYE);
        gl_test::AddSun(engine, FROM_BEHIND_CAMERA);
        auto material = gl_test::SurfaceMaterial({200, 200, 200});
        material->SetTexture("_BumpMap", gl_test::SolidTexture(normals[i], platform::TextureFormat::RGB24));
        material->SetFloat("_BumpScale", scales[i]);
        material->EnableKeyword("_NORMALMAP");
        gl_test::AddRenderer(engine, gl_test::SphereMesh(), material);
        Picture picture;
        picture.Take(engine);
        brightness[i] = gl_test::Brightness(picture.Center());
    }
    EXPECT_LT(brightness[1], brightness[0] - 100);
    EXPECT_NEAR(brightness[2], brightness[0], 3);
}

// Engine, materials and meshes are built anew in both runs, so nothing that differs from run to
// run, such as addresses or ids, may reach the pixels. The comparison is byte for byte and covers
// night lights and a translucent layer too.
TEST(GlRenderer, PicturesAreTheSameRunToRun) {
    GL_TEST_REQUIRE_CONTEXT();
    std::vector<uint8_t> first;
    for (int run = 0; run < 2; ++run) {
        platform::Engine engine;
        gl_test::AddCamera(engine, EYE);
        gl_test::AddSun(engine, glm::vec3(0.6f, -0.3f, 0.7f));
        auto material = gl_test::SurfaceMaterial({200, 60, 40});
        material->SetTexture("_Illum", gl_test::SolidTexture({20, 180, 230}, platform::TextureFormat::RGB24));
        material->EnableKeyword("_EMISSION");
        gl_test::AddRenderer(engine, gl_test::SphereMesh(), material);
        gl_test::AddRenderer(engine, gl_test::SphereMesh(1.01f), CloudMaterial({255, 255, 255, 100}));
        Picture picture;
        picture.Take(engine);
        if (run == 0) {
            first = picture.pixels;
        } else {
            EXPECT_EQ(first, picture.pixels);
        }
    }
}

TEST(GlRenderer, BackFacesAreCulled) {
    GL_TEST_REQUIRE_CONTEXT();
    platform::Engine engine;
    // From inside, every triangle of the sphere faces away.
    gl_test::AddCamera(engine, glm::vec3(0.0f), 60.0f);
    gl_test::AddSun(engine, FROM_BEHIND_CAMERA);
    gl_test::AddRenderer(engine, gl_test::SphereMesh(), gl_test::SurfaceMaterial({200, 200, 200}));
    Picture picture;
    picture.Take(engine);
    // The near side of the sphere is behind the camera and the far side is seen from within, so a
    // lit pixel could only come from a back face.
    EXPECT_EQ(gl_test::Brightness(picture.Center()), 0);
}

TEST(GlRenderer, MirroredObjectsStayVisible) {
    GL_TEST_REQUIRE_CONTEXT();
    platform::Engine engine;
    gl_test::AddCamera(engine, EYE);
    gl_test::AddSun(engine, FROM_BEHIND_CAMERA);
    auto& renderer =
        gl_test::AddRenderer(engine, gl_test::SphereMesh(), gl_test::SurfaceMaterial({200, 200, 200}));
    // A negative scale on one axis reverses the winding of the triangles. Unless the renderer
    // allows for that, the half facing the camera is culled as back faces and the centre goes
    // dark.
    renderer.Owner().Transform().SetLocalScale(glm::vec3(-1.0f, 1.0f, 1.0f));
    Picture picture;
    picture.Take(engine);
    EXPECT_GT(gl_test::Brightness(picture.Center()), 300);
}

// Moves its object by `offset` while a camera renders, as the cloud layer does.
class PreCullShift : public platform::Behaviour {
public:
    explicit PreCullShift(glm::vec3 by) : offset(by) {}
    // The shift is relative, so it has to be matched by one call after rendering. An unpaired call
    // would leave the object displaced and add up frame by frame.
    void OnPreCull(platform::Camera&) override {
        ++preCulls;
        Transform().SetPosition(Transform().Position() + offset);
    }
    void OnPostRender(platform::Camera&) override {
        ++postRenders;
        Transform().SetPosition(Transform().Position() - offset);
    }
    glm::vec3 offset;
    int preCulls = 0;
    int postRenders = 0;
};

TEST(GlRenderer, PreCullChangesAreDrawnAndUndoneAfterTheCamera) {
    GL_TEST_REQUIRE_CONTEXT();
    platform::Engine engine;
    gl_test::AddCamera(engine, EYE);
    gl_test::AddSun(engine, FROM_BEHIND_CAMERA);
    // Out of view until the pre-cull notification moves it to the centre.
    auto& renderer =
        gl_test::AddRenderer(engine, gl_test::SphereMesh(0.5f), gl_test::SurfaceMaterial({200, 200, 200}),
                             glm::vec3(20.0f, 0.0f, 0.0f));
    auto& shift = renderer.Owner().AddComponent<PreCullShift>(glm::vec3(-20.0f, 0.0f, 0.0f));
    Picture picture;
    picture.Take(engine);
    EXPECT_GT(gl_test::Brightness(picture.Center()), 300);
    // One camera renders one frame, so either notification comes once. The last check then finds
    // the object back at x = 20, where it began.
    EXPECT_EQ(shift.preCulls, 1);
    EXPECT_EQ(shift.postRenders, 1);
    EXPECT_FLOAT_EQ(renderer.Owner().Transform().Position().x, 20.0f);
}

TEST(GlRenderer, CamerasRenderByDepthAndClearByTheirFlags) {
    GL_TEST_REQUIRE_CONTEXT();
    platform::Engine engine;
    // Created first but drawn last: it keeps the colour and draws its layer on top.
    auto& front = gl_test::AddCamera(engine, EYE);
    front.SetDepth(1.0f);
    auto& back = gl_test::AddCamera(engine, EYE);
    back.SetBackgroundColor(platform::Color(0.0f, 0.0f, 1.0f, 1.0f));
    back.SetDepth(0.0f);
    front.SetClearFlags(platform::CameraClearFlags::Depth);
    // The sphere goes to layer 5, which this camera alone draws, while the other camera sees layer
    // 0 alone. The blue corner therefore proves the first clear survived, and the hue in the
    // middle proves the second camera drew over it.
    front.SetCullingMask(1u << 5);
    back.SetCullingMask(1u);
    gl_test::AddSun(engine, FROM_BEHIND_CAMERA);
    auto& sphere =
        gl_test::AddRenderer(engine, gl_test::SphereMesh(0.5f), gl_test::SurfaceMaterial({200, 60, 40}));
    sphere.Owner().SetLayer(5);
    Picture picture;
    picture.Take(engine);
    EXPECT_EQ(gl_test::Renderer().LastFrame().Cameras, 2);
    const Rgb corner = picture.At(1, 1);
    EXPECT_EQ(corner.b, 255);
    EXPECT_LT(gl_test::HueDistance(gl_test::Hue(picture.Center()), gl_test::Hue({200, 60, 40})), 8.0);
}

TEST(GlRenderer, UploadsOnlyWhenTheVersionMoves) {
    GL_TEST_REQUIRE_CONTEXT();
    platform::Engine engine;
    gl_test::AddCamera(engine, EYE);
    gl_test::AddSun(engine, FROM_BEHIND_CAMERA);
    auto texture = gl_test::SolidTexture({200, 60, 40});
    auto material = gl_test::SurfaceMaterial({0, 0, 0});
    material->SetTexture("_MainTex", texture);
    auto mesh = gl_test::SphereMesh();
    gl_test::AddRenderer(engine, mesh, material);
    platform::GlRenderer& renderer = gl_test::Renderer();

    Picture picture;
    picture.Take(engine);
    // Counters are read after the first frame, which has to upload the new texture and mesh, and
    // include what earlier tests uploaded. Further frames without changes must leave both where
    // they are.
    const uint64_t textures = renderer.Textures().Uploads();
    const uint64_t meshes = renderer.Meshes().Uploads();
    picture.Take(engine);
    picture.Take(engine);
    EXPECT_EQ(renderer.Textures().Uploads(), textures);
    EXPECT_EQ(renderer.Meshes().Uploads(), meshes);

    // Texture and mesh are changed in place, so the objects the caches know stay the same and only
    // their versions tell that the contents are new. One more upload is expected for either, and
    // the new colour shows that it was the right data.
    texture->SetPixels(std::vector<platform::Color>(16, platform::Color(Color32(40, 160, 60))));
    texture->Apply();
    platform::BuildUvSphere(*mesh, 32, 16, 1.0f);
    picture.Take(engine);
    EXPECT_EQ(renderer.Textures().Uploads(), textures + 1);
    EXPECT_EQ(renderer.Meshes().Uploads(), meshes + 1);
    EXPECT_LT(gl_test::HueDistance(gl_test::Hue(picture.Center()), gl_test::Hue({40, 160, 60})), 8.0);
}

// The first engine and its mesh are gone when the inner block ends. The count is read after a
// further frame of an empty scene, so the cache has had the chance to drop entries whose mesh no
// longer exists.
TEST(GlRenderer, DestroyedResourcesLeaveTheCaches) {
    GL_TEST_REQUIRE_CONTEXT();
    platform::GlRenderer& renderer = gl_test::Renderer();
    size_t meshesBefore = 0;
    {
        platform::Engine engine;
        gl_test::AddCamera(engine, EYE);
        gl_test::AddRenderer(engine, gl_test::SphereMesh(), gl_test::SurfaceMaterial({1, 2, 3}));
        Picture picture;
        picture.Take(engine);
        meshesBefore = renderer.Meshes().Count();
    }
    platform::Engine engine;
    gl_test::AddCamera(engine, EYE);
    Picture picture;
    picture.Take(engine);
    EXPECT_LT(renderer.Meshes().Count(), meshesBefore);
}

// A quad facing the camera, 2 units wide, with uv 0..2 across and 0..1 up.
std::shared_ptr<platform::Mesh> QuadMesh(float uMax) {
    // The corners run bottom left, top left, top right, bottom right, which is clockwise for a
    // camera on the -z side, and the normals point towards it. A different winding would have the
    // quad culled. The argument sets how often the texture repeats across: 2 for two copies, 1 for
    // one.
    auto mesh = std::make_shared<platform::Mesh>("Quad");
    const glm::vec3 v[4] = {{-1, -1, 0}, {-1, 1, 0}, {1, 1, 0}, {1, -1, 0}};
    const glm::vec3 n[4] = {{0, 0, -1}, {0, 0, -1}, {0, 0, -1}, {0, 0, -1}};
    const glm::vec2 uv[4] = {{0, 0}, {0, 1}, {uMax, 1}, {uMax, 0}};
    const uint32_t triangles[6] = {0, 1, 2, 0, 2, 3};
    mesh->SetVertices(v);
    mesh->SetNormals(n);
    mesh->SetUV(uv);
    mesh->SetTriangles(triangles);
    mesh->RecalculateBounds();
    return mesh;
}

std::shared_ptr<platform::Material> UnlitTextured(std::shared_ptr<platform::Texture2D> texture) {
    auto material = std::make_shared<platform::Material>(platform::Shader::Find("text"));
    material->SetTexture("_MainTex", std::move(texture));
    material->SetColor("_Color", platform::Color::White());
    return material;
}

TEST(GlRenderer, WrapModeRepeatsOrClamps) {
    GL_TEST_REQUIRE_CONTEXT();
    // Alpha 255 on the left half, 0 on the right; drawn through the text shader (alpha only).
    auto texture = std::make_shared<platform::Texture2D>(2, 1, platform::TextureFormat::RGBA32, false);
    texture->SetPixel(0, 0, platform::Color(1, 1, 1, 1));
    texture->SetPixel(1, 0, platform::Color(1, 1, 1, 0));
    // Point sampling keeps the two texels from blending, so the result is exactly full white or
    // nothing.
    texture->SetFilterMode(platform::FilterMode::Point);
    texture->Apply();
    platform::Engine engine;
    gl_test::AddCamera(engine, EYE, 60.0f);
    auto material = UnlitTextured(texture);
    material->SetRenderQueue(platform::RenderQueue::Transparent);
    gl_test::AddRenderer(engine, QuadMesh(2.0f), material);
    // u = 1.25 three quarters across: repeat reads texel 0 again, clamp the last texel.
    const int x = gl_test::SIZE / 2 + gl_test::SIZE / 8;
    Picture repeat;
    repeat.Take(engine);
    EXPECT_EQ(gl_test::Brightness(repeat.At(x, gl_test::SIZE / 2)), 765);
    // The mode changes without another Apply, so the next frame has to take over the sampling
    // state even when the pixels are the same.
    texture->SetWrapMode(platform::TextureWrapMode::Clamp);
    Picture clamp;
    clamp.Take(engine);
    EXPECT_EQ(gl_test::Brightness(clamp.At(x, gl_test::SIZE / 2)), 0);
}

TEST(GlRenderer, MipmapsWhereTheTextureAsksForThem) {
    GL_TEST_REQUIRE_CONTEXT();
    for (bool mipmaps : {false, true}) {
        // A one-texel checker of opaque and clear, drawn far smaller than it is.
        auto texture =
            std::make_shared<platform::Texture2D>(64, 64, platform::TextureFormat::RGBA32, mipmaps);
        for (int y = 0; y < 64; ++y) {
            for (int x = 0; x < 64; ++x) {
                texture->SetPixel(x, y, platform::Color(1, 1, 1, (x + y) % 2 == 0 ? 1.0f : 0.0f));
            }
        }
        texture->SetFilterMode(platform::FilterMode::Point);
        texture->Apply();
        platform::Engine engine;
        // From this far away many texels fall on one pixel, which is when a smaller mipmap level
        // is chosen.
        gl_test::AddCamera(engine, glm::vec3(0.0f, 0.0f, -40.0f), 20.0f);
        auto material = UnlitTextured(texture);
        material->SetRenderQueue(platform::RenderQueue::Transparent);
        gl_test::AddRenderer(engine, QuadMesh(1.0f), material);
        Picture picture;
        picture.Take(engine);
        const int value = picture.Center().r;
        if (mipmaps) {
            // Averaging equal numbers of opaque and clear texels gives an alpha of one half, about
            // 128. Without mipmaps, point sampling picks a single texel of the checker, so only 0
            // or 255 can come out.
            EXPECT_NEAR(value, 128, 12);
        } else {
            EXPECT_TRUE(value == 0 || value == 255) << value;
        }
    }
}

TEST(GlRenderer, LinesRunFromStartToEndColour) {
    GL_TEST_REQUIRE_CONTEXT();
    platform::Engine engine;
    gl_test::AddCamera(engine, EYE);
    // No material is set, so the line is drawn with what the renderer provides for lines, and the
    // colours come from the line itself.
    auto& line = engine.CreateObject("Line").AddComponent<platform::LineRenderer>();
    const glm::vec3 points[2] = {{-1.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}};
    line.SetPositions(points);
    line.SetStartColor(platform::Color::Red());
    line.SetEndColor(platform::Color::Blue());
    line.SetStartWidth(0.2f);
    line.SetEndWidth(0.2f);
    Picture picture;
    picture.Take(engine);
    const int y = gl_test::SIZE / 2;
    const Rgb left = picture.At(gl_test::SIZE / 2 - 20, y);
    const Rgb right = picture.At(gl_test::SIZE / 2 + 20, y);
    // The sample points lie on either side of the middle, where both colours are equal, so
    // comparing the two channels is enough to show the direction of the gradient.
    EXPECT_GT(left.r, left.b);
    EXPECT_GT(right.b, right.r);
    // Above the strip nothing is drawn.
    EXPECT_EQ(gl_test::Brightness(picture.At(gl_test::SIZE / 2, y + 10)), 0);
}

TEST(GlRenderer, TextIsDrawnAroundItsAnchor) {
    GL_TEST_REQUIRE_CONTEXT();
    if (gl_test::Renderer().Font() == nullptr) {
        GTEST_SKIP() << "no font";
    }
    platform::Engine engine;
    gl_test::AddCamera(engine, EYE);
    auto& text = engine.CreateObject("Label").AddComponent<platform::TextMesh>();
    // The first character takes two bytes in UTF-8, so the text has to be decoded into characters
    // before glyphs are looked up.
    text.SetText("Ωx");
    text.SetAnchor(platform::TextAnchor::MiddleCenter);
    text.SetCharacterSize(0.5f);
    text.SetColor(platform::Color::Green());
    Picture picture;
    picture.Take(engine);
    // Starts beyond the right edge, and the maximum before the left one, so the first lit pixel
    // sets both.
    int minX = gl_test::SIZE;
    int maxX = -1;
    int lit = 0;
    for (int y = 0; y < gl_test::SIZE; ++y) {
        for (int x = 0; x < gl_test::SIZE; ++x) {
            const Rgb c = picture.At(x, y);
            if (c.g > 100) {
                EXPECT_LT(c.r + c.b, 20);
                ++lit;
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
            }
        }
    }
    // Has to stop the test when nothing is lit: the start values would then average to (SIZE - 1)
    // / 2 and pass the check for the centre below.
    ASSERT_GT(lit, 20);
    EXPECT_NEAR((minX + maxX) / 2.0, gl_test::SIZE / 2.0, 4.0);
}

TEST(GlRenderer, AtmosphereGlowsBeyondTheLitLimbOnly) {
    GL_TEST_REQUIRE_CONTEXT();
    platform::Engine engine;
    gl_test::AddCamera(engine, glm::vec3(0.0f, 0.0f, -5.0f));
    // Sun from the left.
    gl_test::AddSun(engine, glm::vec3(1.0f, 0.0f, 0.0f));
    auto& surface =
        gl_test::AddRenderer(engine, gl_test::SphereMesh(), gl_test::SurfaceMaterial({30, 59, 117}));
    auto& atmosphere = engine.CreateObject("Atmosphere").AddComponent<platform::Atmosphere>();
    atmosphere.Height = 0.15f;
    atmosphere.InnerRenderers().push_back(&surface);
    // Called once the list of inner renderers is filled. The count at the end must still be 1, so
    // drawing a frame does not repeat this work.
    atmosphere.ReapplyInnerMaterial();
    Picture picture;
    picture.Take(engine);
    // The planet's disc spans about 27 pixels from the centre, the shell about 31.
    const int y = gl_test::SIZE / 2;
    int litSide = 0;
    int darkSide = 0;
    // Both scans stay at least 28 pixels from the centre, just outside the planet's disc, so what
    // they find is the glow and not the surface. The lit side is judged by blue alone, the dark
    // side by the sum of the channels.
    for (int x = 0; x < gl_test::SIZE / 2 - 28; ++x) {
        litSide = std::max(litSide, picture.At(x, y).b);
    }
    for (int x = gl_test::SIZE / 2 + 28; x < gl_test::SIZE; ++x) {
        darkSide = std::max(darkSide, gl_test::Brightness(picture.At(x, y)));
    }
    EXPECT_GT(litSide, 60);
    EXPECT_LT(darkSide, 10);
    EXPECT_EQ(atmosphere.ReapplyCount(), 1u);
}

// The surface shader with its haze hook renamed, in `folder`: the atmosphere's haze then takes a pass of its
// own. The sources are read on first use, so the folder must stay until then.
platform::Shader* SurfaceWithoutHazeHook(const std::filesystem::path& folder) {
    namespace fs = std::filesystem;
    // Works on copies, so the real shader sources stay as they are. The loaded name follows from
    // the subfolder and the file name, which keeps the copy apart from the regular surface shader.
    const fs::path shaders = fs::path(PLANET_SOURCE_DIR) / "assets" / "shaders";
    fs::create_directories(folder / "plain");
    for (const char* name : {"surface.vert", "surface.frag", "atmosphere_haze.glsl"}) {
        std::ifstream in(shaders / name);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Both words have 15 characters, so the text keeps its length and positions found before
        // remain valid. The new word does not contain the searched one, so the loop comes to an
        // end.
        for (size_t at = text.find("ATMOSPHERE_HAZE"); at != std::string::npos;
             at = text.find("ATMOSPHERE_HAZE", at + 4)) {
            text.replace(at, 15, "NO_HOOK_HAZE___");
        }
        // The temporary stream closes at the end of the statement, so the file is complete before
        // the folder is loaded.
        std::ofstream(folder / "plain" / name) << text;
    }
    platform::Shader::LoadFolder(folder);
    return platform::Shader::Find("plain/surface");
}

// A sphere lit from the upper left and a little behind the camera, which sees a lit limb; with an atmosphere
// of strong haze over it when asked.
platform::MeshRenderer& AddHazyPlanet(platform::Engine& engine, std::shared_ptr<platform::Material> material,
                                      std::shared_ptr<platform::Mesh> mesh, bool withAtmosphere) {
    gl_test::AddCamera(engine, glm::vec3(0.0f, 0.0f, -3.0f));
    gl_test::AddSun(engine, glm::normalize(glm::vec3(1.0f, -0.5f, 0.6f)));
    auto& surface = gl_test::AddRenderer(engine, std::move(mesh), std::move(material));
    if (withAtmosphere) {
        auto& atmosphere = engine.CreateObject("Atmosphere").AddComponent<platform::Atmosphere>();
        atmosphere.Height = 0.05f;
        atmosphere.HazeBrightness = 1.0f;
        // The surface has to be in the list before the material is reapplied, since the list tells
        // the atmosphere which renderers to treat.
        atmosphere.InnerRenderers().push_back(&surface);
        atmosphere.ReapplyInnerMaterial();
    }
    return surface;
}

TEST(GlRenderer, HazeFoldedIntoTheSurfaceLooksAsItsOwnPassInOneDrawLess) {
    GL_TEST_REQUIRE_CONTEXT();
    // Declared ahead of the shots so that the copied sources still exist when the shader is first
    // used.
    const test_support::TempFolder folder;
    platform::Shader* plain = SurfaceWithoutHazeHook(folder.Path());
    ASSERT_NE(plain, nullptr);
    struct Shot {
        Picture picture;
        int draws = 0;
    };
    // Every shot has an engine and material of its own, so the only differences are the shader and
    // the atmosphere. A null shader keeps the one the surface material comes with.
    const auto shoot = [](platform::Shader* shader, bool withAtmosphere) {
        platform::Engine engine;
        auto material = gl_test::SurfaceMaterial({60, 120, 40});
        if (shader != nullptr) {
            material->SetShader(shader);
        }
        AddHazyPlanet(engine, material, gl_test::SphereMesh(), withAtmosphere);
        Shot shot;
        shot.picture.Take(engine);
        shot.draws = gl_test::Renderer().LastFrame().DrawCalls;
        return shot;
    };
    const Shot folded = shoot(nullptr, true);
    const Shot separate = shoot(plain, true);
    const Shot bare = shoot(nullptr, false);

    EXPECT_EQ(folded.draws + 1, separate.draws);
    int largest = 0;
    int hazed = 0;
    for (size_t i = 0; i < folded.picture.pixels.size(); ++i) {
        largest = std::max(largest, std::abs(folded.picture.pixels[i] - separate.picture.pixels[i]));
        // Counts the channels that the haze changes by more than 20. Without this, two pictures
        // lacking haze altogether would match and the comparison would prove nothing.
        hazed += std::abs(separate.picture.pixels[i] - bare.picture.pixels[i]) > 20 ? 1 : 0;
    }
    // One rounding less, nothing more.
    EXPECT_LE(largest, 2);
    EXPECT_GT(hazed, 100);
}

TEST(GlRenderer, HazedSurfaceKeepsItsPixelsFromWhatMeetsItAtEqualDepth) {
    GL_TEST_REQUIRE_CONTEXT();
    // A second renderer of the same mesh and material outside the atmosphere's list, as a skirt meets its
    // neighbour's surface along their shared border: drawn after the hazed surface, it must not replace it.
    const auto shoot = [](bool withCopy) {
        platform::Engine engine;
        auto material = gl_test::SurfaceMaterial({60, 120, 40});
        auto mesh = gl_test::SphereMesh();
        AddHazyPlanet(engine, material, mesh, true);
        if (withCopy) {
            // Same mesh, material and place as the hazed surface, so its depths are equal at every
            // pixel. If the later draw won at equal depth, this copy without haze would wipe the
            // haze out, and the two pictures would differ by far more than 1.
            gl_test::AddRenderer(engine, mesh, material);
        }
        Picture picture;
        picture.Take(engine);
        return picture;
    };
    const Picture alone = shoot(false);
    const Picture covered = shoot(true);
    int largest = 0;
    for (size_t i = 0; i < alone.pixels.size(); ++i) {
        largest = std::max(largest, std::abs(alone.pixels[i] - covered.pixels[i]));
    }
    EXPECT_LE(largest, 1);
}

TEST(GlRenderer, MissingShaderDrawsTheErrorColour) {
    GL_TEST_REQUIRE_CONTEXT();
    // The missing shader is expected to be reported, so the log is silenced for the frame and
    // switched on again afterwards for the tests that follow.
    platform::Log::SetQuiet(true);
    platform::Engine engine;
    gl_test::AddCamera(engine, EYE);
    auto material = std::make_shared<platform::Material>(platform::Shader::Register("no_such_shader"));
    gl_test::AddRenderer(engine, gl_test::SphereMesh(), material);
    Picture picture;
    picture.Take(engine);
    platform::Log::SetQuiet(false);
    const Rgb c = picture.Center();
    // Checked exactly, and with no sun in the scene, so the error colour must not depend on
    // lighting.
    EXPECT_EQ(c.r, 255);
    EXPECT_EQ(c.g, 0);
    EXPECT_EQ(c.b, 255);
}

}  // namespace
