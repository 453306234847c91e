/*
 * Compares the name constants with literal strings and checks that the model names share one
 * prefix. It works on text alone and loads no scene, so it catches a changed constant but not an
 * object renamed in a scene.
 */
#include "services/scene_names.h"

#include <gtest/gtest.h>

#include <string_view>

namespace planet {
namespace {

// The scene contract: the scenes, canvases and model objects are looked up by exactly these names.
TEST(SceneNames, NamesAreTheSceneContract) {
    // The expected names are spelled out again so that editing a constant fails here until the
    // scenes and this table agree.
    const struct {
        std::string_view constant;
        std::string_view expected;
    } cases[] = {
        {CanvasNames::MenuCanvas, "SelectObjectMenu"},
        {CanvasNames::MessageBoxCanvas, "MessageBox"},
        {CanvasNames::LocationInfoCanvas, "LocationInfo"},
        {CanvasNames::MovementCanvasCanvas, "MovementCanvas"},
        {CanvasNames::ConnectionIssueCanvas, "ConnectionIssue"},
        {CanvasNames::BurgerMenuCanvas, "BurgerMenu"},
        {CanvasNames::PoiListCanvas, "PoiList"},
        {CanvasNames::VrControls, "ControlsWithoutButtonMenu"},
        {CanvasNames::VrOptions, "VrOptions"},
        {ModelNames::PlanetModelRootTag, "PlanetModelRoot"},
        {ModelNames::EarthModel, "Model2_Earth"},
        {ModelNames::MarsModel, "Model2_Mars"},
        {ModelNames::MoonModel, "Model2_Moon"},
        {SceneNames::StartupScene, "Startup"},
        {SceneNames::EarthScene, "Scene-Tarrow"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.constant, c.expected);
    }
}

TEST(SceneNames, EveryModelNameIsThePrefixAndAPlanet) {
    for (const std::string_view model :
         {ModelNames::EarthModel, ModelNames::MarsModel, ModelNames::MoonModel}) {
        // substr cuts its length to what is there, so a name shorter than the prefix gives a
        // mismatch, not an exception.
        EXPECT_EQ(model.substr(0, ModelNames::MODEL_PREFIX.size()), ModelNames::MODEL_PREFIX) << model;
        // A name equal to the bare prefix would pass the check above; this one requires something
        // after it.
        EXPECT_GT(model.size(), ModelNames::MODEL_PREFIX.size()) << model;
    }
}

}  // namespace
}  // namespace planet
