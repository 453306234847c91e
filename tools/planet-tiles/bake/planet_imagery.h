#pragma once

#include "data/sector_key.h"
#include "planet-tiles/bake/gdal_sources.h"
#include "planet-tiles/bake/planet_sources.h"
#include "planet-tiles/bake/sector_tile_baker.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace planet {

// What a planet's sectors are baked from: its rasters named in a sources manifest, read in windows for each
// sector, or else its fixed source images, loaded once and shared by every thread.
class PlanetImagery {
public:
    // Throws what GdalSources::Open or PlanetSources::Load throws.
    static std::unique_ptr<PlanetImagery> Load(
        SourceID kind, const std::string& dir, int tileSize,
        SectorTileBaker::AddedDetail detail = SectorTileBaker::AddedDetail::On);
    // The fingerprint Load's sources would have, without decoding an image.
    static uint64_t FingerprintOf(SourceID kind, const std::string& dir);

    // The rasters, or null for fixed sources.
    const GdalSources* Rasters() const { return rasters.get(); }

    // One thread's baker: the shared one, or one made for each sector from that sector's windows.
    class SectorBaker {
    public:
        // A baker for ImageUse::RangesOnly only classifies sectors (Bake throws).
        explicit SectorBaker(const PlanetImagery& imagery_, ImageUse use_ = ImageUse::Sampling)
            : imagery(&imagery_), use(use_) {}
        const SectorTileBaker& For(const SectorKey& key);

    private:
        const PlanetImagery* imagery;
        ImageUse use;
        RasterHandles handles;
        std::optional<SectorKey> current;
        std::unique_ptr<PlanetSources> sources;
        std::unique_ptr<SectorTileBaker> baker;
    };

private:
    PlanetImagery() = default;

    int tileSize = 256;
    SectorTileBaker::AddedDetail detail = SectorTileBaker::AddedDetail::On;
    std::unique_ptr<GdalSources> rasters;
    std::unique_ptr<PlanetSources> fixed;
    std::unique_ptr<SectorTileBaker> shared;
};

}  // namespace planet
