#pragma once

#include "data/sector_key.h"
#include "data/tile_levels.h"
#include "planet-tiles/bake/planet_sources.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <string>

namespace tiles {

class TileTree;

struct BakeOptions {
    planet::SourceID planet = planet::SourceID::Earth;
    std::string sources;
    std::string out;
    int32_t maxLod = 13;
    int32_t tileSize = 256;
    bool headersOnly = false;
    int jobs = 0;  // 0: one per core
    // The deepest level whose data blocks the seed cache file carries; below 0 no seed file is written.
    int32_t seedLevels = -1;
    // Choose maxLod from the finest raster of a sources manifest (fixed sources keep maxLod).
    bool autoMaxLod = false;
    // Shard `shard` of `shards`: this run bakes the sectors whose bake-order index is shard modulo shards,
    // keeps its own state beside the others', and writes no headers or seed file. The tiles are those one
    // run would make, byte for byte.
    int32_t shard = 0;
    int32_t shards = 1;
    // The final step after `mergeShards` shard runs: their states are taken together (every sector must
    // be done), and the headers and seed files are written.
    int32_t mergeShards = 0;
};

struct BakeSummary {
    int64_t sectors = 0;
    int32_t maxLod = 0;        // the depth baked to
    int64_t bakedNow = 0;      // sectors sampled by this run
    int64_t filesWritten = 0;  // tile files written by this run
    // Records with each flag set, in SECTOR_DATA_FLAGS order.
    std::array<int64_t, planet::SECTOR_DATA_FLAGS.size()> flagCounts{};
    int64_t headerOnly = 0;
    double seconds = 0.0;
    std::string headersPath;
    std::string seedPath;     // empty without a seed file
    int64_t seedSectors = 0;  // data blocks in the seed file
    int64_t seedBytes = 0;
    bool interrupted = false;
};

// Bakes one planet into a tile tree: every sector down to maxLod - 8, in parallel over the cores, with
// progress on stderr, resumable from the tree's bake.state; then the headers file, which it verifies, and
// the seed cache file when asked for.
class BakeJob {
public:
    static constexpr int32_t DEEPEST_MAX_LOD = planet::DEEPEST_MAX_LOD;
    // Bumped whenever the tiles come out differently, so older states are not resumed.
    static constexpr uint32_t METHOD_VERSION = 3;

    explicit BakeJob(BakeOptions options);

    // Throws std::invalid_argument for bad options and what loading, baking or writing throws. When `stop`
    // becomes true the workers finish their sectors, the state is saved and the summary says interrupted.
    BakeSummary Run(const std::atomic<bool>& stop);

    // Sectors in bake order: level by level, then side, row and column.
    static int64_t SectorCount(int32_t deepestLod);
    static planet::SectorKey KeyOf(int64_t index);
    static int64_t IndexOf(const planet::SectorKey& key);

    // Fingerprint of the sources and the options that shape the tiles.
    static uint64_t Fingerprint(const BakeOptions& options);
    // The state file of shard `shard` of `shards` beside the tree's own state file.
    static std::string ShardStatePath(const std::string& statePath, int32_t shard, int32_t shards);
    // The maxLod a run of these options bakes to.
    static int32_t ChosenMaxLod(const BakeOptions& options);

private:
    // The headers file with the data blocks of the top levels, their tiles taken from the tree or baked
    // into it.
    void WriteSeed(const TileTree& tree, BakeSummary& summary) const;

    BakeOptions options;
};

}  // namespace tiles
