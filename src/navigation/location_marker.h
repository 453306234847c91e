#pragma once

#include "navigation/point_of_interest.h"
#include "platform/core/behaviour.h"
#include "platform/core/handle.h"

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace platform {
class Camera;
class LineRenderer;
class Material;
class SceneObject;
}  // namespace platform

namespace planet {

// Marks the current planet's points of interest near the camera: a line from the planet centre through
// the place to MarkerLength radii, coloured by the kind of place, with the place's name at its tip. Sits on
// an object that turns with the planet.
class LocationMarker : public platform::Behaviour {
public:
    // Line width at the planet centre and at the tip, world units.
    float StartWidth = 0.0f;
    float EndWidth = 0.1f;
    // Distance of the tip from the planet centre, planet radii.
    float MarkerLength = 1.5f;
    // The label: an object with a 3D text component, cloned once per POI.
    platform::Handle<platform::SceneObject> TextTemplate;
    // Scale of a shown label.
    glm::vec3 TextScale{0.05f, 0.05f, 0.0f};

    // A tip closer to the camera than this shows its marker.
    static constexpr float SHOW_DISTANCE = 0.5f;
    static constexpr float LABEL_CHARACTER_SIZE = 0.05f;
    // The widest a line looks on screen, pixels.
    static constexpr float MAX_LINE_PIXELS = 3.0f;
    // Sines of the look's angle from the vertical over which a label's up turns from the camera's up to
    // world up.
    static constexpr float UPRIGHT_FROM = 0.34f;
    static constexpr float UPRIGHT_TO = 0.77f;

    // The share of the marker's figure (tip height above the ground, reach, widths, label) kept at the
    // camera's altitude: 1 from CameraAltitudeNear up; below it the figure shrinks with the altitude, so the
    // markers look from a deep tree's floor as they look from CameraAltitudeNear.
    static float FigureScale();

    // The up direction of a label looked at along `look` by a camera of that rotation.
    static glm::vec3 LabelUp(const glm::vec3& look, const glm::quat& cameraRotation);

    LocationMarker() = default;
    // The markers belong to the object they were built on: not cloned.
    LocationMarker(const LocationMarker&) = delete;
    LocationMarker& operator=(const LocationMarker&) = delete;

    // Builds every planet's markers, in registry and table order.
    void OnCreate() override;
    void OnUpdate() override;

    struct Marker {
        PointOfInterest Poi;
        platform::Handle<platform::SceneObject> Line;
        platform::Handle<platform::SceneObject> Label;
    };
    // The markers of the planet of that name; null for an unknown name.
    const std::vector<Marker>* MarkersOf(const std::string& planetName) const;

private:
    static void SetShown(const Marker& marker, bool shown);
    // Sets the marker's line for this frame; true when it is to be shown (its label then placed).
    bool Place(const Marker& marker, const glm::quat& planetRotation, const platform::Camera* camera,
               float scale) const;

    std::unordered_map<std::string, std::vector<Marker>> lineRenderers;
    std::shared_ptr<platform::Material> lineMaterial;
};

}  // namespace planet
