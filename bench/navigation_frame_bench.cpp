// One navigation frame with every marker built (2063): orbit movement moving the place, the camera and the
// markers of the current planet recomputed; time per frame and heap allocations per frame (target: 0).
#include "navigation/camera_movement.h"
#include "navigation/earth_movement.h"
#include "navigation/location_marker.h"
#include "navigation/location_service.h"
#include "navigation/planet.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/scene_object.h"
#include "platform/device/input.h"
#include "platform/render/camera.h"
#include "platform/render/text_mesh.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "allocation_counter.h"

namespace {

// The planet turns on by itself (a menu shown, rotation on, fast, far, the phone tilted north), so markers
// come and go every frame.
void BM_NavigationFrame(benchmark::State& state, const char* model) {
    platform::Log::SetQuiet(true);
    planet::UlvexEngine::ResetSettings();
    planet::EarthMovement::ResetState();
    planet::Planet::SetCurrentPlanet(model);
    platform::Engine engine;
    engine.SetFixedDeltaTime(1.0 / 60.0);

    platform::SceneObject& label = engine.CreateObject("Label");
    label.AddComponent<platform::TextMesh>();
    label.SetActive(false);
    platform::SceneObject& root = engine.CreateObject("Planet");
    root.SetTag("PlanetModelRoot");
    root.AddComponent<planet::EarthMovement>();
    platform::SceneObject& cameraObject = engine.CreateObject("Main Camera");
    cameraObject.SetTag(platform::Camera::MAIN_CAMERA_TAG);
    cameraObject.AddComponent<platform::Camera>();
    cameraObject.AddComponent<planet::CameraMovement>();
    platform::SceneObject& markerObject = engine.CreateObject("Markers", &root);
    markerObject.SetActive(false);
    markerObject.AddComponent<planet::LocationMarker>().TextTemplate = label;
    markerObject.SetActive(true);

    engine.RunFrames(400);  // the approach to the default place is over
    planet::UlvexEngine::MenuVisible(true);
    planet::UlvexEngine::PlanetRotationEnabled(true);
    planet::UlvexEngine::RotationSpeed(planet::PlanetRotationSpeed::Fast);
    planet::UlvexEngine::CameraAltitude(planet::UlvexEngine::CameraAltitudeFar);
    // Mirrors into an eye rotation of Rx(-60): the gaze 60 degrees up from straight down, towards north.
    platform::InputFeed::SetGyroAttitude(glm::quat(0.8660254f, 0.5f, 0.0f, 0.0f));
    engine.RunFrames(10);

    const long long before = allocations.load();
    long long frames = 0;
    for (auto _ : state) {
        engine.RunFrame();
        ++frames;
    }
    state.counters["allocs_per_frame"] =
        static_cast<double>(allocations.load() - before) / static_cast<double>(frames > 0 ? frames : 1);
    planet::UlvexEngine::ResetSettings();
    planet::EarthMovement::ResetState();
}

BENCHMARK_CAPTURE(BM_NavigationFrame, Earth, "Model2_Earth")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_NavigationFrame, Moon, "Model2_Moon")->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
