#pragma once

#include <cstdint>

namespace planet {

// A sector of level lod is level lod + SERVER_LEVEL_OFFSET on the texture server: in request names, tile
// folders and status texts. A planet's maxLod is in server numbering.
constexpr int32_t SERVER_LEVEL_OFFSET = 8;

constexpr int32_t ServerLevel(int32_t lod) {
    return lod + SERVER_LEVEL_OFFSET;
}

// The deepest sector level that has textures (and a cache record) on a planet of this maxLod.
constexpr int32_t DeepestTexturedLod(int32_t maxLod) {
    return maxLod - SERVER_LEVEL_OFFSET;
}

}  // namespace planet
