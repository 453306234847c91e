/*
 * The GL state is built on first use and then serves every later caller, so a test that points the
 * renderer at another target has to point it back. A test fills an engine's scene with the
 * builders below, then calls Picture::Take, which hooks the shared renderer into the engine, runs
 * one frame and copies the pixels to memory. The picture is then sampled by pixel and judged by
 * hue or brightness rather than by exact bytes.
 */
#pragma once

// Headless GL for image tests: one surfaceless EGL context, an offscreen framebuffer and a renderer shared
// by the tests of the process, and small scene builders. Tests call GL_TEST_REQUIRE_CONTEXT() first: without
// EGL they are skipped with the reason.

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/gl/gl_framebuffer.h"
#include "platform/gl/gl_renderer.h"
#include "platform/host/egl_context.h"
#include "platform/io/png_file.h"
#include "platform/render/camera.h"
#include "platform/render/color.h"
#include "platform/render/light.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/render/mesh_filter.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/shader.h"
#include "platform/render/sphere_mesh.h"
#include "platform/render/texture2d.h"

#include <gtest/gtest.h>
#include <glm/gtc/quaternion.hpp>
#define GLM_ENABLE_EXPERIMENTAL
#include <glm/gtx/quaternion.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace gl_test {

inline constexpr int SIZE = 96;

// A null `renderer` means the set-up failed and `failure` says why. Members are destroyed in
// reverse order, so the renderer and framebuffer go before the context their GL objects belong to.
struct Harness {
    std::unique_ptr<platform::EglContext> context;
    std::unique_ptr<platform::GlFramebuffer> framebuffer;
    std::unique_ptr<platform::GlRenderer> renderer;
    std::string failure;
};

// The static's initialiser runs once per process, also when it fails: later callers get the same
// null renderer and reason, with no second attempt. Each step needs the one before it, since GL
// objects can only be made once a context exists.
inline Harness& Shared() {
    static Harness harness = [] {
        Harness h;
        h.context = platform::EglContext::Create(h.failure);
        if (!h.context) {
            // The right side is evaluated first, so the reason written by Create survives behind
            // the prefix.
            h.failure = "EGL cannot initialise: " + h.failure;
            return h;
        }
        h.framebuffer = std::make_unique<platform::GlFramebuffer>();
        if (!h.framebuffer->Resize(SIZE, SIZE)) {
            h.failure = "no offscreen framebuffer";
            return h;
        }
        const std::string folder = std::string(PLANET_SOURCE_DIR) + "/assets/shaders";
        platform::Shader::LoadFolder(folder);
        h.renderer = platform::GlRenderer::Create(folder, h.failure);
        if (h.renderer) {
            h.renderer->SetTarget(h.framebuffer->Id(), SIZE, SIZE);
        }
        return h;
    }();
    return harness;
}

// This has to be a macro: GTEST_SKIP returns from the function it stands in, so it must be used
// directly in the test body. Inside a helper it would leave only the helper and the test would run
// on.
#define GL_TEST_REQUIRE_CONTEXT()                        \
    do {                                                 \
        if (!::gl_test::Shared().renderer) {             \
            GTEST_SKIP() << ::gl_test::Shared().failure; \
        }                                                \
    } while (false)

// Dereferences without a check, so call it only after GL_TEST_REQUIRE_CONTEXT() has passed.
inline platform::GlRenderer& Renderer() {
    return *Shared().renderer;
}

// Channels run 0..255 but are held as int, so differences can go negative and sums can pass 255.
struct Rgb {
    int r = 0;
    int g = 0;
    int b = 0;
};

// Hue in degrees (0 red, 120 green, 240 blue); -1 for greys.
inline double Hue(const Rgb& c) {
    const int maxC = std::max({c.r, c.g, c.b});
    const int minC = std::min({c.r, c.g, c.b});
    // Also keeps the divisions by `d` below from dividing by zero.
    if (maxC == minC) {
        return -1.0;
    }
    const double d = maxC - minC;
    double h = 0.0;
    // On a tie the earlier branch wins: yellow (255, 255, 0) takes the red one and gives 1 * 60 =
    // 60.
    if (maxC == c.r) {
        h = std::fmod((c.g - c.b) / d, 6.0);
    } else if (maxC == c.g) {
        h = (c.b - c.r) / d + 2.0;
    } else {
        h = (c.r - c.g) / d + 4.0;
    }
    h *= 60.0;
    // Reds leaning to blue come out negative: (200, 0, 50) gives -50 / 200 * 60 = -15, returned as
    // 345.
    return h < 0.0 ? h + 360.0 : h;
}

// The shorter way round the circle: 350 and 10 differ by 340, so the result is 20. Rule out greys
// first, as their -1 would count as an angle next to red.
inline double HueDistance(double a, double b) {
    const double d = std::fabs(a - b);
    return std::min(d, 360.0 - d);
}

inline int Brightness(const Rgb& c) {
    return c.r + c.g + c.b;
}

// A frame of the engine rendered into the shared framebuffer, read back.
class Picture {
public:
    // The hook captures the shared renderer and not this Picture, so it stays valid on the engine
    // after the Picture is gone.
    void Take(platform::Engine& engine) {
        platform::GlRenderer& renderer = Renderer();
        engine.SetRenderHook([&renderer](platform::Engine& e) { renderer.RenderCameras(e); });
        engine.RunFrame();
        renderer.ReadPixels(pixels);
        // GL_TEST_PICTURES=<folder> keeps every picture for a look.
        if (const char* folder = std::getenv("GL_TEST_PICTURES")) {
            // GoogleTest returns null here when no test is running, so with the variable set Take
            // must be called from within a test.
            const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
            std::string name = std::string(info->test_suite_name()) + "." + info->name();
            for (char& c : name) {
                // Parameterised tests have slashes in their names, which would otherwise be read
                // as folders.
                c = c == '/' ? '_' : c;
            }
            platform::WritePng(std::string(folder) + "/" + name + "-" + std::to_string(++count) + ".png",
                               SIZE, SIZE, 3, pixels, platform::RowOrder::BottomUp);
        }
    }
    // x right, y up from the bottom-left pixel.
    Rgb At(int x, int y) const {
        // Three bytes per pixel, rows packed without padding: At(48, 48) starts at (48 * 96 + 48)
        // * 3 = 13968. Nothing is range-checked, so Take must have run and both coordinates must
        // lie in 0..SIZE - 1.
        const size_t i = (static_cast<size_t>(y) * SIZE + static_cast<size_t>(x)) * 3;
        return {pixels[i], pixels[i + 1], pixels[i + 2]};
    }
    Rgb Center() const { return At(SIZE / 2, SIZE / 2); }
    std::vector<uint8_t> pixels;

private:
    // Shared by all Pictures, so several pictures from one test get different file names.
    static inline int count = 0;
};

inline std::shared_ptr<platform::Texture2D> SolidTexture(
    const platform::Color32& c, platform::TextureFormat format = platform::TextureFormat::RGBA32) {
    auto texture = std::make_shared<platform::Texture2D>(4, 4, format, true);
    // One entry for each of the 4 x 4 pixels. As all are equal, the sampled colour does not depend
    // on texture coordinates or filtering.
    std::vector<platform::Color> colors(16, platform::Color(c));
    texture->SetPixels(colors);
    texture->Apply();
    return texture;
}

// A camera at `position` looking along +z, clearing to black.
inline platform::Camera& AddCamera(platform::Engine& engine, const glm::vec3& position, float fov = 40.0f) {
    platform::SceneObject& object = engine.CreateObject("Camera");
    object.SetTag(platform::Camera::MAIN_CAMERA_TAG);
    object.Transform().SetPosition(position);
    auto& camera = object.AddComponent<platform::Camera>();
    camera.SetFieldOfView(fov);
    camera.SetNearClipPlane(0.05f);
    camera.SetFarClipPlane(100.0f);
    camera.SetClearFlags(platform::CameraClearFlags::SolidColor);
    camera.SetBackgroundColor(platform::Color::Black());
    // Matches the square framebuffer. With the default 40 degrees the view reaches 5 * tan(20°),
    // about 1.82 units, to each side at distance 5.
    camera.SetAspect(1.0f);
    return camera;
}

// A directional light shining along `forward`.
inline platform::Light& AddSun(platform::Engine& engine, const glm::vec3& forward, float intensity = 1.0f) {
    platform::SceneObject& object = engine.CreateObject("Sun");
    // The shortest turn from +z, the direction of an unrotated light, to `forward`. A zero vector
    // cannot be normalised and must not be passed.
    object.Transform().SetRotation(glm::rotation(glm::vec3(0.0f, 0.0f, 1.0f), glm::normalize(forward)));
    auto& light = object.AddComponent<platform::Light>();
    light.SetType(platform::LightType::Directional);
    light.SetIntensity(intensity);
    return light;
}

inline std::shared_ptr<platform::Mesh> SphereMesh(float radius = 1.0f) {
    auto mesh = std::make_shared<platform::Mesh>("Sphere");
    platform::BuildUvSphere(*mesh, 48, 24, radius);
    return mesh;
}

inline platform::MeshRenderer& AddRenderer(platform::Engine& engine, std::shared_ptr<platform::Mesh> mesh,
                                           std::shared_ptr<platform::Material> material,
                                           const glm::vec3& position = glm::vec3(0.0f)) {
    // The name has to be read here, before `mesh` is moved from below; a null mesh is not allowed.
    platform::SceneObject& object = engine.CreateObject(mesh->Name);
    object.Transform().SetPosition(position);
    object.AddComponent<platform::MeshFilter>().SetSharedMesh(std::move(mesh));
    auto& renderer = object.AddComponent<platform::MeshRenderer>();
    renderer.SetSharedMaterial(std::move(material));
    return renderer;
}

// A surface material as the planet's render objects set it up, with solid colour textures.
inline std::shared_ptr<platform::Material> SurfaceMaterial(const platform::Color32& day) {
    // The lookup by name relies on the shaders loaded by Shared(), so require the context before
    // calling this.
    auto material = std::make_shared<platform::Material>(platform::Shader::Find("surface"));
    material->SetTexture("_MainTex", SolidTexture(day, platform::TextureFormat::RGB24));
    material->SetColor("_Color", platform::Color(150.0f / 255.0f, 150.0f / 255.0f, 150.0f / 255.0f, 1.0f));
    material->SetColor("_SpecColor", platform::Color(140.0f / 255.0f, 132.0f / 255.0f, 66.0f / 255.0f, 1.0f));
    material->SetFloat("_Shininess", 0.4f);
    material->SetFloat("_Divide", 0.0f);
    material->SetFloat("_Sharpness", 3.0f);
    return material;
}

}  // namespace gl_test
