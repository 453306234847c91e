#pragma once

#include <cstdint>

namespace planet {

// The nearest camera altitude, in kilometres, over a tree of this maxLod (server numbering). The split rule
// compares a sector's projected size, edge over distance, with a fixed number of pixels, so one level deeper
// is asked for at half the altitude: a tree deeper than the shipped planets' halves the specified nearest
// altitude once for each level it has more, and shows its deepest level at the floor as a shipped tree shows
// its own at 280 km. Shallower trees keep 280 km; the halving stops at the deepest tree the tool bakes.
float AltitudeFloor(int32_t maxLod);

}  // namespace planet
