#pragma once

namespace platform {

// A place on a globe in degrees: latitude north positive, longitude east positive in (-180, 180].
struct GeoPoint {
    double Latitude = 0.0;
    double Longitude = 0.0;
};

// Where on Earth the Sun stands in the zenith at `unixSeconds` (seconds since 1970-01-01T00:00Z), from the
// low-precision solar coordinates of the astronomical almanac: good to about 0.01° from 1950 to 2050.
GeoPoint SubsolarPoint(double unixSeconds);

}  // namespace platform
