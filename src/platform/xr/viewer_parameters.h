#pragma once

#include "platform/render/stereo_layout.h"

#include <string>

namespace platform {

// The optics of a phone-in-headset viewer, as its profile gives them. Lengths in metres, angles in degrees.
struct ViewerParameters {
    // From the screen to the lenses: how far one tangent unit reaches on the screen.
    float ScreenToLensDistance = 0.042f;
    // Between the lens centres; also the distance between the two eyes.
    float InterLensDistance = 0.064f;
    // Half-angles of each eye's view: outer (away from the nose), inner, bottom, top. The built-in viewer's
    // stay within a 60-degree camera on a wide screen, the view the planet's sectors are chosen for.
    float FovOuter = 40.0f;
    float FovInner = 40.0f;
    float FovBottom = 30.0f;
    float FovTop = 30.0f;
    // Radial distortion of the lenses.
    float K1 = 0.34f;
    float K2 = 0.55f;
    // The phone screen's size; the pixel size follows from it.
    float ScreenWidth = 0.1105f;
    float ScreenHeight = 0.0622f;

    bool operator==(const ViewerParameters&) const = default;

    // The built-in viewer.
    static ViewerParameters Default() { return {}; }
    // From a profile's JSON text. Fields that are absent keep the built-in values. Returns an error text
    // naming the field (empty on success); `out` is untouched on failure.
    static std::string Parse(const std::string& json, ViewerParameters& out);
    // As Parse, from a file; the error names the file.
    static std::string Load(const std::string& path, ViewerParameters& out);

    // Both eyes on a screen of this many pixels, with `worldScale` world units per metre of eye distance.
    StereoLayout Layout(int screenWidth, int screenHeight, float worldScale = 1.0f) const;
};

}  // namespace platform
