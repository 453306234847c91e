/*
 * Computes the Sun's ecliptic longitude from the time, turns it into declination and right
 * ascension, and subtracts the Earth's rotation to get a place on the globe. GeoDirection then
 * converts such a place to a vector. Angles are held in degrees or radians by turns, with DEG
 * converting between them.
 */
#include "platform/math/subsolar_point.h"

#include <cmath>

namespace platform {

namespace {

constexpr double PI = 3.14159265358979323846;
constexpr double DEG = PI / 180.0;

// Into (-180, 180].
double WrapDegrees(double degrees) {
    // fmod keeps the sign of its input, so both ends need folding: 270 becomes -90 and -180
    // becomes 180.
    double d = std::fmod(degrees, 360.0);
    if (d > 180.0) {
        d -= 360.0;
    } else if (d <= -180.0) {
        d += 360.0;
    }
    return d;
}

}  // namespace

GeoPoint SubsolarPoint(double unixSeconds) {
    // Days since the J2000.0 epoch (2000-01-01T12:00, UTC standing in for terrestrial time).
    const double n = unixSeconds / 86400.0 - 10957.5;
    const double meanLongitude = 280.460 + 0.9856474 * n;
    const double meanAnomaly = (357.528 + 0.9856003 * n) * DEG;
    const double eclipticLongitude =
        (meanLongitude + 1.915 * std::sin(meanAnomaly) + 0.020 * std::sin(2.0 * meanAnomaly)) * DEG;
    const double obliquity = (23.439 - 0.0000004 * n) * DEG;

    const double declination = std::asin(std::sin(obliquity) * std::sin(eclipticLongitude));
    // atan2 keeps the quadrant of the ecliptic longitude, which a plain arctangent would lose.
    const double rightAscension =
        std::atan2(std::cos(obliquity) * std::sin(eclipticLongitude), std::cos(eclipticLongitude));
    // Greenwich mean sidereal time: the right ascension on the Greenwich meridian.
    const double siderealTime = 280.46061837 + 360.98564736629 * n;

    return {declination / DEG, WrapDegrees(rightAscension / DEG - siderealTime)};
}

glm::vec3 GeoDirection(const GeoPoint& point) {
    const double lat = point.Latitude * DEG;
    const double lon = point.Longitude * DEG;
    return {static_cast<float>(-std::cos(lat) * std::sin(lon)), static_cast<float>(std::sin(lat)),
            static_cast<float>(std::cos(lat) * std::cos(lon))};
}

}  // namespace platform
