/*
 * Derives the camera's altitude floor from tree depth, clamped before use.
 */
#include "engine/altitude_floor.h"

#include "data/tile_levels.h"
#include "services/viewer_settings.h"

#include <algorithm>
#include <cmath>

namespace planet {

float AltitudeFloor(int32_t maxLod) {
    const int32_t extra = std::clamp(maxLod, SHIPPED_MAX_LOD, DEEPEST_MAX_LOD) - SHIPPED_MAX_LOD;
    // Two extra levels scale 280 km by 2^-2, giving 70 km.
    return std::ldexp(ViewerSettings::CameraAltitudeNear, -extra);
}

}  // namespace planet
