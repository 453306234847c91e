#pragma once

#include <glm/vec3.hpp>

namespace platform {

// A place on a globe in degrees: latitude north positive, longitude east positive in (-180, 180].
struct GeoPoint {
    double Latitude = 0.0;
    double Longitude = 0.0;
};

// Where on Earth the Sun stands in the zenith at `unixSeconds` (seconds since 1970-01-01T00:00Z), from the
// low-precision solar coordinates of the astronomical almanac: good to about 0.01° from 1950 to 2050.
GeoPoint SubsolarPoint(double unixSeconds);

// The unit direction of a place from the globe's centre in the globe's own space: y towards the north pole,
// longitude 0 along +z, 90° east along -x, i.e. (-cos φ sin λ, sin φ, cos φ cos λ), as BuildUvSphere lays
// out equirectangular textures. A directional light standing for the Sun shines along minus the planet's
// rotation applied to the subsolar point's direction.
glm::vec3 GeoDirection(const GeoPoint& point);

}  // namespace platform
