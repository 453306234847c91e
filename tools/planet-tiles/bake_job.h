#pragma once

#include "data/sector_key.h"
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
};

struct BakeSummary {
    int64_t sectors = 0;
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
    // Bumped whenever the tiles come out differently, so older states are not resumed.
    static constexpr uint32_t METHOD_VERSION = 2;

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

private:
    // The headers file with the data blocks of the top levels, their tiles taken from the tree or baked
    // into it.
    void WriteSeed(const TileTree& tree, BakeSummary& summary) const;

    BakeOptions options;
};

}  // namespace tiles
