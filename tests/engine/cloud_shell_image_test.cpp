// The cloud shell as the cloud shader draws it: where sectors of two levels meet, and in a tilted close
// view of a sector drawn with a magnified ancestor's clouds (full grain).

#include "data/m2_texture_source.h"
#include "platform/gl_test_support.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <vector>

namespace planet {
namespace {

using gl_test::Picture;

constexpr platform::Color32 COVERAGE{150, 150, 150, 255};

// A flat quad facing -z over the four corners given as lower-left, upper-left, lower-right, upper-right.
std::shared_ptr<platform::Mesh> Quad(const char* name, const std::array<glm::vec3, 4>& corners) {
    auto mesh = std::make_shared<platform::Mesh>(name);
    const std::array<glm::vec3, 4> normals = {glm::vec3(0, 0, -1), glm::vec3(0, 0, -1), glm::vec3(0, 0, -1),
                                              glm::vec3(0, 0, -1)};
    const std::array<glm::vec2, 4> uv = {glm::vec2(0, 0), glm::vec2(0, 1), glm::vec2(1, 0), glm::vec2(1, 1)};
    const std::array<uint32_t, 6> triangles = {0, 1, 2, 2, 1, 3};
    mesh->SetVertices(corners);
    mesh->SetNormals(normals);
    mesh->SetUV(uv);
    mesh->SetUV2(uv);
    mesh->SetTriangles(triangles);
    mesh->RecalculateBounds();
    return mesh;
}

std::shared_ptr<platform::Material> CloudMaterial(float noisePower) {
    auto material = std::make_shared<platform::Material>(platform::Shader::Find("clouds"));
    material->SetTexture("_MainTex", gl_test::SolidTexture(COVERAGE));
    material->SetColor("_Color", platform::Color::White());
    material->SetTexture("_NoiseMap", M2TextureSource::CreateNoiseTexture());
    material->SetFloat("_NoisePower", noisePower);
    material->SetRenderQueue(3000);
    return material;
}

// Brightness of the picture's pixel (x, y).
int Level(const Picture& picture, int x, int y) {
    return gl_test::Brightness(picture.At(x, y));
}

// A coarse sector's edge meets a finer neighbour's two edges at a T-junction whose middle vertex, raised on
// the sphere, lies a fraction of a pixel inside the coarse sector: the two meshes overlap along a sliver.
TEST(CloudShell, SectorsOfTwoLevelsMeetWithoutBrightPixels) {
    GL_TEST_REQUIRE_CONTEXT();
    platform::Engine engine;
    gl_test::AddCamera(engine, glm::vec3(0.0f, 0.0f, -3.2f));
    gl_test::AddSun(engine, glm::vec3(0.0f, 0.0f, 1.0f));
    // About 41 pixels per unit at this distance: the middle vertex sits 0.8 pixels inside.
    const float inside = 0.02f;
    auto material = CloudMaterial(0.0f);
    gl_test::AddRenderer(
        engine,
        Quad("Coarse", {glm::vec3(-1, -1, 0), glm::vec3(-1, 1, 0), glm::vec3(0, -1, 0), glm::vec3(0, 1, 0)}),
        material);
    gl_test::AddRenderer(engine,
                         Quad("FineLower", {glm::vec3(0, -1, 0), glm::vec3(-inside, 0, 0),
                                            glm::vec3(1, -1, 0), glm::vec3(1, 0, 0)}),
                         material);
    gl_test::AddRenderer(engine,
                         Quad("FineUpper", {glm::vec3(-inside, 0, 0), glm::vec3(0, 1, 0), glm::vec3(1, 0, 0),
                                            glm::vec3(1, 1, 0)}),
                         material);
    Picture picture;
    picture.Take(engine);

    const int centre = gl_test::SIZE / 2;
    const int plain = Level(picture, centre - 20, centre);
    ASSERT_GT(plain, 60) << "the clouds are drawn";
    int bright = 0;
    for (int y = centre - 30; y <= centre + 30; ++y) {
        for (int x = centre - 4; x <= centre + 4; ++x) {
            bright += Level(picture, x, y) > plain + 9 ? 1 : 0;
        }
    }
    EXPECT_EQ(bright, 0) << "pixels along the border blended twice";
    EXPECT_NEAR(Level(picture, centre + 20, centre + 10), plain, 6);
}

// Mean absolute Laplacian of the brightness over the picture's inner part, against its standard deviation:
// large for single-pixel static, small for features several pixels wide.
double PixelScaleShare(const Picture& picture) {
    double laplacian = 0.0;
    double sum = 0.0;
    double squares = 0.0;
    int n = 0;
    for (int y = 8; y < gl_test::SIZE - 8; ++y) {
        for (int x = 8; x < gl_test::SIZE - 8; ++x) {
            const int v = Level(picture, x, y);
            laplacian += std::abs(4 * v - Level(picture, x - 1, y) - Level(picture, x + 1, y) -
                                  Level(picture, x, y - 1) - Level(picture, x, y + 1));
            sum += v;
            squares += static_cast<double>(v) * v;
            ++n;
        }
    }
    const double mean = sum / n;
    const double deviation = std::sqrt(std::max(squares / n - mean * mean, 1e-9));
    return laplacian / n / 4.0 / deviation;
}

// A sector drawn at the largest size it keeps before it splits (about 340 pixels), tilted away from the
// eye, with a magnified ancestor's clouds: the grain shows as soft variation, not as static.
TEST(CloudShell, GrainInATiltedCloseViewIsNotStatic) {
    GL_TEST_REQUIRE_CONTEXT();
    platform::Engine engine;
    // The unit quad spans about 340 pixels at 0.39 units; the view shows a part of it.
    gl_test::AddCamera(engine, glm::vec3(0.0f, 0.0f, -0.39f));
    gl_test::AddSun(engine, glm::vec3(0.0f, 0.0f, 1.0f));
    const float tilt = glm::radians(50.0f);
    const float c = 0.5f * std::cos(tilt);
    const float s = 0.5f * std::sin(tilt);
    // Tilted about x: the upper half leans away from the eye.
    gl_test::AddRenderer(engine,
                         Quad("Sector", {glm::vec3(-0.5f, -c, -s), glm::vec3(-0.5f, c, s),
                                         glm::vec3(0.5f, -c, -s), glm::vec3(0.5f, c, s)}),
                         CloudMaterial(1.0f));
    Picture picture;
    picture.Take(engine);
    ASSERT_GT(Level(picture, gl_test::SIZE / 2, gl_test::SIZE / 2), 60) << "the clouds are drawn";
    // Grain tiled four times over the sector measures about 0.27 here, once about 0.05.
    EXPECT_LT(PixelScaleShare(picture), 0.12);
}

}  // namespace
}  // namespace planet
