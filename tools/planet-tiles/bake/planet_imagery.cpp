/*
 * Prefers rasters and loads fixed images only when there are none. Fixed images get one baker up
 * front, which For hands out for any key. With rasters, each SectorBaker keeps just its latest
 * sector's sources and baker.
 */
#include "planet-tiles/bake/planet_imagery.h"

namespace planet {

std::unique_ptr<PlanetImagery> PlanetImagery::Load(SourceID kind, const std::string& dir, int tileSize,
                                                   SectorTileBaker::AddedDetail detail) {
    // The constructor is private, so std::make_unique could not call it.
    std::unique_ptr<PlanetImagery> imagery(new PlanetImagery());
    imagery->tileSize = tileSize;
    imagery->detail = detail;
    imagery->rasters = GdalSources::Open(kind, dir);
    if (!imagery->rasters) {
        imagery->fixed = std::make_unique<PlanetSources>(PlanetSources::Load(kind, dir));
        imagery->shared = std::make_unique<SectorTileBaker>(*imagery->fixed, tileSize, detail);
    }
    return imagery;
}

uint64_t PlanetImagery::FingerprintOf(SourceID kind, const std::string& dir) {
    // Tries rasters first, as Load does, so both settle on the same kind of source.
    const std::optional<uint64_t> rasters = GdalSources::FingerprintOf(kind, dir);
    return rasters ? *rasters : PlanetSources::FingerprintOf(kind, dir);
}

// With rasters, the returned reference lasts only until a call with a different key.
const SectorTileBaker& PlanetImagery::SectorBaker::For(const SectorKey& key) {
    if (imagery->shared) {
        return *imagery->shared;
    }
    if (!current || !(*current == key)) {
        // The old baker was built on *sources, so it goes before they are replaced.
        baker.reset();
        sources = std::make_unique<PlanetSources>(
            imagery->rasters->ForSector(key, imagery->tileSize, use, &handles));
        baker = std::make_unique<SectorTileBaker>(*sources, imagery->tileSize, imagery->detail);
        current = key;
    }
    return *baker;
}

}  // namespace planet
