/*
 * Builds the options panel that floats in the world and is worked by gaze. A table of three rows
 * gives the object names and captions, and AddOption turns each entry into a button with a
 * collider and a fill bar. The names come from VrOptionsController's own constants, so panel and
 * controller agree on them. The controller goes on the root after the buttons and the reticle
 * exist, and the root is hidden at the end.
 */
#include "app/canvases/canvases.h"

#include "app/ui_kit.h"
#include "services/scene_names.h"
#include "vr/vr_button.h"
#include "vr/vr_options_controller.h"
#include "platform/core/scene.h"
#include "platform/core/scene_object.h"
#include "platform/ui/box_collider.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"

#include <array>
#include <string>

namespace planet {

namespace {

using namespace ui_kit;

// Canvas units; at a thousandth of a world unit each the panel is 0.9 wide, about 48 degrees at distance 1.
constexpr glm::vec2 PANEL_SIZE{900.0f, 600.0f};
constexpr float WORLD_PER_UNIT = 0.001f;
constexpr glm::vec2 BUTTON_SIZE{200.0f, 96.0f};
// Serves both as the height of a row and as the step between rows, so rows touch without
// overlapping.
constexpr float ROW_HEIGHT = 150.0f;
constexpr float INDICATOR_HEIGHT = 10.0f;

// Dark text for the chosen option, in place of the normal label colour.
const platform::Color HIGHLIGHTED_LABEL{0.05f, 0.08f, 0.15f, 1.0f};

// One line of the panel. The label is the caption and also the stem of two object names, so
// "SPEED" gives "SPEEDRow" and "SPEEDLabel". Each button pairs a pointer to its object name with
// its caption.
struct Row {
    const char* label;
    std::array<std::pair<const std::string*, const char*>, 3> buttons;
};

// A gaze button: the highlight sprite on its background, a collider for the gaze ray and a bar along its
// bottom that fills while the gaze rests on it.
void AddOption(platform::SceneObject& row, const std::string& name, const char* label, float x) {
    platform::SceneObject& object = CreateRect(row, name, {0.0f, 0.5f}, BUTTON_SIZE, {x, 0.0f});
    platform::Image& background = AddPanel(object, Palette::Frame(), "rounded_frame");
    platform::Button& button = object.AddComponent<platform::Button>();
    button.SetTargetGraphic(&background);
    // The current choice cannot be pressed but must not look faded.
    platform::ColorBlock colors;
    // White as the disabled tint leaves the sprite's own colours unchanged.
    colors.Disabled = platform::Color::White();
    button.SetColors(colors);
    AddText(CreateStretched(object, name + "Text", 8.0f, 12.0f, 8.0f, 4.0f), label, 30, Palette::Body());
    object.AddComponent<platform::BoxCollider>();

    platform::SceneObject& bar = CreateRect(object, name + "Cooling", {0.5f, 0.0f},
                                            {BUTTON_SIZE.x - 24.0f, INDICATOR_HEIGHT}, {0.0f, 6.0f});
    platform::Image& fill = AddPanel(bar, platform::Color(1.0f, 0.78f, 0.25f, 1.0f), "");
    // As a horizontally filled image the bar can show progress by its fill amount while its
    // rectangle stays the same size.
    fill.SetType(platform::ImageType::Filled);
    fill.SetFillMethod(platform::FillMethod::Horizontal);
    // The indicator is in place before the gaze behaviour is created, as it hides it then.
    object.SetActive(false);
    VrButton& gaze = object.AddComponent<VrButton>();
    gaze.CoolingImage = &fill;
    object.SetActive(true);
}

}  // namespace

platform::SceneObject& BuildVrOptionsCanvas(platform::Scene& scene) {
    // Put together by hand instead of through CreateCanvas, because this canvas is placed in world
    // space and needs its own size and scale.
    platform::SceneObject& root = scene.CreateObject(std::string(CanvasNames::VrOptions));
    root.AddComponent<platform::RectTransform>().SetSizeDelta(PANEL_SIZE);
    platform::Canvas& canvas = root.AddComponent<platform::Canvas>();
    canvas.SetRenderMode(platform::CanvasRenderMode::WorldSpace);
    canvas.SetSortingOrder(30);
    // Scales the whole tree at once, so children are laid out in canvas units: the 600 unit height
    // becomes 0.6 in the world.
    root.Transform().SetLocalScale(glm::vec3(WORLD_PER_UNIT));
    AddPanel(CreateStretched(root, "VrOptionsBackground"), Palette::Panel());
    AddText(CreateRect(root, "VrOptionsTitle", {0.5f, 1.0f}, {PANEL_SIZE.x - 40.0f, 70.0f}, {0.0f, -20.0f}),
            "VR OPTIONS", 40, Palette::Title());

    using C = VrOptionsController;
    const Row rows[] = {
        {"ROTATION",
         {{{&C::RotationEnabledButtonName, "ON"},
           {&C::RotationDisabledButtonName, "OFF"},
           {&C::ResetRotationButtonName, "RESET"}}}},
        {"SPEED",
         {{{&C::RotationSpeedSlowButtonName, "SLOW"},
           {&C::RotationSpeedNormalButtonName, "NORMAL"},
           {&C::RotationSpeedFastButtonName, "FAST"}}}},
        {"DISTANCE",
         {{{&C::DistanceNearButtonName, "NEAR"},
           {&C::DistanceMiddleButtonName, "MIDDLE"},
           {&C::DistanceFarButtonName, "FAR"}}}},
    };
    // Row centres measured from the panel's middle: 110, -40 and -190. The last row reaches down
    // to -265, inside the panel's lower edge at -300; a fourth would be centred at -340, outside
    // it.
    float y = 110.0f;
    for (const Row& r : rows) {
        platform::SceneObject& row = CreateRect(root, std::string(r.label) + "Row", {0.5f, 0.5f},
                                                {PANEL_SIZE.x - 40.0f, ROW_HEIGHT}, {0.0f, y});
        AddText(CreateRect(row, std::string(r.label) + "Label", {0.0f, 0.5f}, {190.0f, 60.0f}, {10.0f, 0.0f}),
                r.label, 26, Palette::Body(), platform::TextAnchor::MiddleLeft);
        // Leaves the left part of the row to the label. The offsets run 210, 430, 650, and three
        // 200 unit buttons with two gaps of 20 take 640 of the row's 860 units.
        float x = 210.0f;
        for (const auto& [name, label] : r.buttons) {
            AddOption(row, *name, label, x);
            x += BUTTON_SIZE.x + 20.0f;
        }
        y -= ROW_HEIGHT;
    }

    // The reticle: a small ring that sits where the gaze crosses the panel.
    platform::SceneObject& reticle = CreateRect(root, "Pointer", {0.5f, 0.5f}, {28.0f, 28.0f});
    platform::Image& ring = AddPanel(reticle, platform::Color::White(), "circle");
    // The ring lies over the very option being looked at, so it is kept out of UI raycasts.
    ring.SetRaycastTarget(false);

    VrOptionsController& options = root.AddComponent<VrOptionsController>();
    // The normal sprite and text colour are the ones AddOption builds with, so change them in both
    // places, or an option will look different once the controller restyles it.
    options.NormalBackground = SpriteNamed("rounded_frame");
    options.HighlitedBackground = SpriteNamed("rounded_rect");
    options.NormalTextColor = Palette::Body();
    options.HighlitedTextColor = HIGHLIGHTED_LABEL;
    options.Pointer = &ring;
    root.SetActive(false);
    return root;
}

}  // namespace planet
