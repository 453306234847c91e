#pragma once

#include "navigation/location.h"
#include "navigation/ulvex_engine.h"

#include <glm/gtc/quaternion.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <limits>
#include <optional>

namespace planet {

// Turns the planet (this behaviour's own transform) under the fixed camera so that the current place lies
// straight below it: a spin along the equator until a target is known, a timed approach to the target, then
// free movement along the gaze and jumps to chosen places. Serves every planet.
class EarthMovement : public UlvexEngine {
public:
    // Degrees per second of the spin while no target is known.
    float StartupAnimationSpeed = 15.0f;
    // Planet radii per second of free movement at base speed.
    float MovementSpeed = 0.002f;

    // The next frame restarts the spin and approach.
    static inline bool Reinitialize = true;
    // Seconds the approach lasts.
    static inline float AnimationDuration = 6.0f;
    // Engine time when the approach began; NaN while none has begun.
    static inline float AnimationStartTime = std::numeric_limits<float>::quiet_NaN();

    // A jump: puts the location just ahead of the gaze. Does nothing for none.
    static void SetLocation(const std::optional<planet::Location>& location);
    // The viewer's eye rotation in the local frame of the current place.
    static glm::quat GetEyeRotation(bool vrModeEnabled);
    // (lat, lon) moved by `distance` along `direction` turned by the eye rotation into the place's local
    // frame; the input place when the result would lie at 89 degrees of latitude or beyond.
    static glm::vec2 MovePlanet(const glm::quat& eyeRotation, float lat, float lon, float distance,
                                const glm::vec3& direction);

    // One step of the startup approach; leaves lat and lon alone while no target is known.
    void ComputeEarthRotation(float& lat, float& lon);
    // One step of free movement with the current eye rotation (nothing during the startup animation).
    void MovePlayer();
    void MovePlayer(const glm::quat& eyeRotation);

    void OnUpdate() override;

    // The place under the camera.
    static float ActLat() { return actLat; }
    static float ActLon() { return actLon; }

    // Back to the state of a fresh process (tests).
    static void ResetState();

private:
    float startLat = 0.0f;
    float startLon = 0.0f;
    static inline float actLat = 0.0f;
    static inline float actLon = 0.0f;
};

}  // namespace planet
