#include "engine/sector_daylight.h"

#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>

#include <algorithm>
#include <cmath>

namespace planet {

namespace {

// Kept on the safe side of both edges of the terminator: float rounding in the shader, and a light that
// moves a little between this test and the draw.
constexpr float MARGIN = 1e-3f;

}  // namespace

Daylight SectorDaylight(const std::array<glm::vec3, 4>& corners, const glm::mat3& normalToWorld,
                        const glm::vec3& towardsLight) {
    const float lightLength = glm::length(towardsLight);
    if (!(lightLength > 0.0f)) {
        return Daylight::Mixed;
    }
    const glm::vec3 l = towardsLight / lightLength;

    // A linear map keeps great circles great, so the normals the sector's pixels see lie in the spherical
    // quadrilateral of its corners' world normals, and so in the cap around their mean that reaches the
    // farthest corner (a cap narrower than a hemisphere holds every geodesic between its points).
    std::array<glm::vec3, 4> normals{};
    glm::vec3 sum(0.0f);
    for (size_t i = 0; i < corners.size(); ++i) {
        normals[i] = glm::normalize(normalToWorld * corners[i]);
        sum += normals[i];
    }
    const float sumLength = glm::length(sum);
    if (!(sumLength > 0.0f)) {
        return Daylight::Mixed;
    }
    const glm::vec3 centre = sum / sumLength;
    float cosRadius = 1.0f;
    for (const glm::vec3& n : normals) {
        cosRadius = std::min(cosRadius, glm::dot(centre, n));
    }
    if (!(cosRadius > 0.0f)) {
        return Daylight::Mixed;
    }

    const float radius = std::acos(std::clamp(cosRadius, -1.0f, 1.0f));
    const float toLight = std::acos(std::clamp(glm::dot(centre, l), -1.0f, 1.0f));
    // n·l over the cap ranges from cos(toLight + radius) to cos(toLight - radius).
    const float lowest = std::cos(std::min(toLight + radius, glm::pi<float>()));
    const float highest = std::cos(std::max(toLight - radius, 0.0f));
    const float halfBand = 0.5f / TERMINATOR_SHARPNESS;
    if (lowest >= TERMINATOR_DIVIDE + halfBand + MARGIN) {
        return Daylight::Day;
    }
    if (highest <= TERMINATOR_DIVIDE - halfBand - MARGIN) {
        return Daylight::Night;
    }
    return Daylight::Mixed;
}

}  // namespace planet
