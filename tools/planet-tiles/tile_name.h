#pragma once

#include "data/sector_key.h"
#include "planet-tiles/bake/planet_sources.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tiles {

// The file name of a sector's tile: "side{S}_lod{L+8}_x{X}_y{Y}.raw.jpg", decimal without leading zeros.
std::string TileName(const planet::SectorKey& key);

// A sector key from a tile file name. Only the exact form above is accepted: side 0..5, server level 8 and
// deeper (up to 38), column and row inside the level; anything else (signs, leading zeros, other suffixes)
// is no tile name.
std::optional<planet::SectorKey> ParseTileName(std::string_view name);

// What a request path of the tile tree names.
struct TreePath {
    enum class Kind { Tile, Headers };
    Kind kind = Kind::Tile;
    planet::SourceID planet = planet::SourceID::Earth;
    int32_t layer = 0;
    planet::SectorKey key;
};

// "/<planet>/<layer>/<tile name>" or "/<planet>/<Planet>.cache"; anything else is not part of the tree.
std::optional<TreePath> ParseTreePath(std::string_view path);

}  // namespace tiles
