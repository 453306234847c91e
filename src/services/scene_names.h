#pragma once

#include <string_view>

namespace planet {

// The root canvases of the planet scene, by object name. The UI behaviours find them by these names.
struct CanvasNames {
    static constexpr std::string_view MenuCanvas = "SelectObjectMenu";
    static constexpr std::string_view MessageBoxCanvas = "MessageBox";
    static constexpr std::string_view LocationInfoCanvas = "LocationInfo";
    static constexpr std::string_view MovementCanvasCanvas = "MovementCanvas";
    static constexpr std::string_view ConnectionIssueCanvas = "ConnectionIssue";
    static constexpr std::string_view BurgerMenuCanvas = "BurgerMenu";
    static constexpr std::string_view PoiListCanvas = "PoiList";
    static constexpr std::string_view VrControls = "ControlsWithoutButtonMenu";
    static constexpr std::string_view VrOptions = "VrOptions";
};

// The planet model objects and the tag of the one object they all hang under. A model object is always
// named MODEL_PREFIX followed by its planet's name.
struct ModelNames {
    static constexpr std::string_view PlanetModelRootTag = "PlanetModelRoot";
    static constexpr std::string_view EarthModel = "Model2_Earth";
    static constexpr std::string_view MarsModel = "Model2_Mars";
    static constexpr std::string_view MoonModel = "Model2_Moon";
    static constexpr std::string_view MODEL_PREFIX = "Model2_";
};

// The two scenes.
struct SceneNames {
    static constexpr std::string_view StartupScene = "Startup";
    static constexpr std::string_view EarthScene = "Scene-Tarrow";
};

}  // namespace planet
