#pragma once

#include "data/sector_key.h"
#include "planet-tiles/bake/planet_sources.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <string>

namespace tiles {

struct BakeOptions {
    planet::SourceID planet = planet::SourceID::Earth;
    std::string sources;
    std::string out;
    int32_t maxLod = 13;
    int32_t tileSize = 256;
    bool headersOnly = false;
    int jobs = 0;  // 0: one per core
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
    bool interrupted = false;
};

// Bakes one planet into a tile tree: every sector down to maxLod - 8, in parallel over the cores, with
// progress on stderr, resumable from the tree's bake.state; then the headers file, which it verifies.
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
    BakeOptions options;
};

}  // namespace tiles
