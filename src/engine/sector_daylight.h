#pragma once

#include <glm/mat3x3.hpp>
#include <glm/vec3.hpp>

#include <array>

namespace planet {

// The surface shader's terminator: the day side starts where n·l = TERMINATOR_DIVIDE and turns fully lit over
// 1 / TERMINATOR_SHARPNESS, centred on the divide.
constexpr float TERMINATOR_DIVIDE = 0.0f;
constexpr float TERMINATOR_SHARPNESS = 3.0f;

// How the Sun falls on the whole of a sector. In full day the night lights add nothing; in full night
// neither the relief nor the gloss does: their terms are exactly 0 there, so their maps need not be read.
enum class Daylight { Mixed, Day, Night };

// `corners` are the sector's corner normals in the model's space: its edges are great circles between them.
// `normalToWorld` takes model normals to world ones (the inverse transpose of the model's matrix) and
// `towardsLight` is the world direction to the light.
Daylight SectorDaylight(const std::array<glm::vec3, 4>& corners, const glm::mat3& normalToWorld,
                        const glm::vec3& towardsLight);

}  // namespace planet
