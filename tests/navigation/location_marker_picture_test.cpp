// The markers as the GL renderer draws them from the camera's own places: over Mars's landing site at the
// working altitudes, looking straight down and tilted, no line covers more than a few pixels across.

#include "navigation/location_marker.h"

#include "navigation/navigation_test_support.h"
#include "platform/gl_test_support.h"
#include "platform/render/text_mesh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using planet::LocationMarker;

constexpr gl_test::Rgb BACKGROUND{128, 128, 128};

bool IsBackground(const gl_test::Rgb& c) {
    return c.r == BACKGROUND.r && c.g == BACKGROUND.g && c.b == BACKGROUND.b;
}

// For every drawn pixel, the shorter of its horizontal and vertical runs of drawn pixels: a line w pixels
// wide gives at most w·√2 whatever its direction.
int WidestStroke(const gl_test::Picture& picture) {
    int widest = 0;
    for (int y = 0; y < gl_test::SIZE; ++y) {
        for (int x = 0; x < gl_test::SIZE; ++x) {
            if (IsBackground(picture.At(x, y))) {
                continue;
            }
            int h = 1;
            for (int i = x - 1; i >= 0 && !IsBackground(picture.At(i, y)); --i) {
                ++h;
            }
            for (int i = x + 1; i < gl_test::SIZE && !IsBackground(picture.At(i, y)); ++i) {
                ++h;
            }
            int v = 1;
            for (int j = y - 1; j >= 0 && !IsBackground(picture.At(x, j)); --j) {
                ++v;
            }
            for (int j = y + 1; j < gl_test::SIZE && !IsBackground(picture.At(x, j)); ++j) {
                ++v;
            }
            widest = std::max(widest, std::min(h, v));
        }
    }
    return widest;
}

int DrawnPixels(const gl_test::Picture& picture) {
    int drawn = 0;
    for (int y = 0; y < gl_test::SIZE; ++y) {
        for (int x = 0; x < gl_test::SIZE; ++x) {
            drawn += IsBackground(picture.At(x, y)) ? 0 : 1;
        }
    }
    return drawn;
}

struct View {
    const char* name;
    float altitudeKm;
    float tiltDegrees;  // from straight down
};

TEST(LocationMarkerPicture, LinesNeverLookWiderThanTheirCap) {
    GL_TEST_REQUIRE_CONTEXT();
    const View views[] = {
        {"straight down at 280 km", 280.0f, 0.0f},
        {"straight down at 2200 km", 2200.0f, 0.0f},
        {"tilted at 280 km", 280.0f, 12.0f},
        {"tilted at 2200 km", 2200.0f, 15.0f},
    };
    for (const View& view : views) {
        SCOPED_TRACE(view.name);
        navigation_test::ResetNavigationState();
        planet::Planet::SetCurrentPlanet("Model2_Mars");
        platform::Engine engine;
        platform::SceneObject& label = engine.CreateObject("Label");
        label.AddComponent<platform::TextMesh>();
        label.SetActive(false);
        platform::SceneObject& planetObject = engine.CreateObject("Planet");
        // Perseverance's landing site just off the point below the camera, as orbit movement turns the
        // planet: its line passes the camera at a hair's breadth.
        planetObject.Transform().SetRotation(platform::Rx(90.0f - 18.5f) * platform::Ry(77.0567f + 180.0f));
        platform::SceneObject& markerObject = engine.CreateObject("Markers", &planetObject);
        markerObject.SetActive(false);
        markerObject.AddComponent<LocationMarker>().TextTemplate = label;
        markerObject.SetActive(true);

        platform::Camera& camera =
            gl_test::AddCamera(engine, glm::vec3(0.0f, 1.0f + view.altitudeKm / 6371.0f, 0.0f));
        camera.SetBackgroundColor(platform::Color(128.0f / 255.0f, 128.0f / 255.0f, 128.0f / 255.0f, 1.0f));
        const float tilt = glm::radians(view.tiltDegrees);
        camera.Transform().SetRotation(
            platform::LookRotation(glm::vec3(0.0f, -std::cos(tilt), std::sin(tilt)),
                                   glm::vec3(0.0f, std::sin(tilt), std::cos(tilt))));

        gl_test::Picture picture;
        picture.Take(engine);
        ASSERT_GT(DrawnPixels(picture), 0);
        EXPECT_LE(WidestStroke(picture), static_cast<int>(LocationMarker::MAX_LINE_PIXELS * 1.5f) + 1);
        navigation_test::ResetNavigationState();
    }
}

}  // namespace
