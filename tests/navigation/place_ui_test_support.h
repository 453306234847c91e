#pragma once

// The planet scene as far as the movement controls and the place list need it: the planet models under the
// tagged root (models that load nothing), the location service, the UI event step, and small UI objects.

#include "engine/m2_model.h"
#include "navigation/navigation_test_support.h"
#include "platform/core/engine.h"
#include "platform/core/scene_object.h"
#include "platform/device/location_service.h"
#include "platform/device/screen.h"
#include "platform/ui/event_system.h"
#include "platform/ui/rect_transform.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace navigation_test {

// A planet model that loads nothing: only its object's name and active flag matter here.
class IdleModel : public planet::M2Model {
public:
    void OnEnable() override {}
    void OnUpdate() override {}
    void OnDestroy() override {}
};

class PlaceUiTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetNavigationState();
        platform::EventSystem::Reset();
        platform::Screen::SetSize(1280, 720);
    }
    void TearDown() override {
        ResetNavigationState();
        platform::EventSystem::Reset();
    }

    // Script first (frame k of it is engine frame k + 1), then the models and the location service.
    void BuildPlanet(double dt, const std::string& scriptEvents = {}) {
        if (!scriptEvents.empty()) {
            platform::ScriptedInput::Parse("{\"events\": [" + scriptEvents + "]}", "test");
        }
        platform::InstallDeviceHooks(engine());
        engine().SetPhaseHook(platform::FramePhase::UiEvents,
                              [this] { platform::EventSystem::Update(engine()); });
        engine().SetFixedDeltaTime(dt);
        platform::SceneObject& root = engine().CreateObject("Planet");
        root.SetTag("PlanetModelRoot");
        for (const char* name : {"Model2_Earth", "Model2_Mars", "Model2_Moon"}) {
            platform::SceneObject& model = engine().CreateObject(name, &root);
            model.AddComponent<IdleModel>();
            model.SetActive(std::string(name) == "Model2_Earth");
        }
        engine().CreateObject("LocationService").AddComponent<planet::LocationService>();
    }

    // Shows `model` alone and makes its planet current, as opening it from the menu does.
    void Open(const std::string& model) {
        platform::SceneObject* root = engine().FindWithTag("PlanetModelRoot");
        for (const char* name : {"Model2_Earth", "Model2_Mars", "Model2_Moon"}) {
            root->FindChild(name)->SetActive(model == name);
        }
        planet::Planet::SetCurrentPlanet(model);
    }

    // Opens Earth and runs frames until the location routine has taken the device fix (its two five-second
    // waits).
    void TakeFix(float lat, float lon) {
        Open("Model2_Earth");
        const double start = platform::Time::Now();
        platform::LocationService::SetDesktopFix(lat, lon);
        while (!planet::LocationService::GetGpsLocation() && platform::Time::Now() < start + 30.0) {
            engine().RunFrame();
        }
        ASSERT_TRUE(planet::LocationService::GetGpsLocation());
    }

    // A UI object: a rect anchored at the parent's centre, of `size`, moved by `position`.
    static platform::SceneObject& UiObject(platform::SceneObject& parent, const std::string& name,
                                           glm::vec2 size = {100.0f, 40.0f}, glm::vec2 position = {}) {
        platform::SceneObject& object = parent.OwnerScene().CreateObject(name, &parent);
        auto& rect = object.AddComponent<platform::RectTransform>();
        rect.SetSizeDelta(size);
        rect.SetAnchoredPosition(position);
        return object;
    }

    // A fresh engine and a fresh start of every process-wide value, for the next case of a table.
    void Restart() {
        TearDown();
        owner.reset();
        owner = std::make_unique<platform::Engine>();
        SetUp();
    }
    platform::Engine& engine() { return *owner; }

private:
    std::unique_ptr<platform::Engine> owner = std::make_unique<platform::Engine>();
};

}  // namespace navigation_test
