#pragma once

#include <cstdint>

namespace planet {

// A sector of level lod is level lod + SERVER_LEVEL_OFFSET on the texture server: in request names, tile
// folders and status texts. A planet's maxLod is in server numbering.
constexpr int32_t SERVER_LEVEL_OFFSET = 8;

// The depth of the shipped planets' trees, for which the camera's nearest altitude was chosen.
constexpr int32_t SHIPPED_MAX_LOD = 13;
// The deepest maxLod a bake takes: Earth at 30 m is 19; each level more is four times the records.
constexpr int32_t DEEPEST_MAX_LOD = 20;
// The largest level count a cache file may declare; a larger one marks the file as damaged.
constexpr int32_t LARGEST_FILE_MAX_LOD = 30;

constexpr int32_t ServerLevel(int32_t lod) {
    return lod + SERVER_LEVEL_OFFSET;
}

// The deepest sector level that has textures (and a cache record) on a planet of this maxLod.
constexpr int32_t DeepestTexturedLod(int32_t maxLod) {
    return maxLod - SERVER_LEVEL_OFFSET;
}

}  // namespace planet
