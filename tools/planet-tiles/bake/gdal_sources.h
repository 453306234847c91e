#pragma once

#include "data/planet_table.h"
#include "data/sector_key.h"
#include "planet-tiles/bake/equirect_image.h"
#include "planet-tiles/bake/planet_sources.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace planet {

// The source layers a planet's rasters can feed.
enum class RasterLayer { Color = 0, Height = 1, Water = 2, Night = 3, Clouds = 4 };
constexpr int RASTER_LAYER_COUNT = 5;

// One raster as GDAL opened it once: where it lies on the planet and how fine it is.
struct RasterInfo {
    std::string path;
    // Its bounds in the planet's longitude and latitude (radians); a raster around the whole circle has
    // allLongitudes set.
    LatLonBox bounds;
    double pixelAngle = 0.0;  // radians per row, in the planet's latitude
    int bands = 0;
    bool metres = false;  // 16-bit or floating-point values: elevation in metres
    bool georeferenced = false;
};

// Rasters as one thread opened them, kept for its next windows: opening a raster (and laying one without
// georeferencing on the planet) costs more than warping a sector's window from it. A GDAL handle serves one
// thread at a time, so each thread keeps its own.
class RasterHandles {
public:
    RasterHandles() = default;
    ~RasterHandles();
    RasterHandles(const RasterHandles&) = delete;
    RasterHandles& operator=(const RasterHandles&) = delete;

private:
    friend class GdalSources;
    // By path: the file, and the view over it that lays it on the planet (or none), closed with this.
    std::map<std::string, std::array<void*, 2>> open;
};

// A planet's rasters, named in DIR/<planet>.sources.json: for each layer a list of files GDAL reads (GeoTIFF,
// JPEG 2000, VRT mosaics, PNG or JPEG with a world file, ...), the first first: where it has no data, the
// next one fills in, so a regional detail lies over a global base. Each raster stays in its own
// georeferencing and is warped, one window per sector, onto the planet's latitude and longitude; nothing is
// read whole, so the memory a bake takes is bounded by the sectors in flight, not by the rasters' size. A
// raster without georeferencing covers the whole planet, column 0 at longitude -180.
//
//   {"color": ["detail.tif", "base.vrt"], "height": ["dem.tif"], "water": [...], "night": [...],
//    "clouds": [...]}
//
// Height in metres (16-bit or floating point) is put on the scale of the planet's calibrated relief; an
// 8-bit height is taken as today's bump images are. A layer without rasters is the colour's grey value
// (height), all land (water), unlit (night) or clear (clouds).
class GdalSources {
public:
    // Window pixels are aligned to multiples of this on the planet-wide grid of their level, so that
    // neighbouring sectors see the same pixels and their shared edge texels agree.
    static constexpr int WINDOW_ALIGN = 32;

    // The manifest's path for the planet in `dir`.
    static std::string ManifestPath(SourceID kind, const std::string& dir);
    // Null when `dir` holds no manifest for the planet. Throws std::runtime_error naming the file for a
    // manifest that is not sound or a raster GDAL cannot open.
    static std::unique_ptr<GdalSources> Open(SourceID kind, const std::string& dir);
    // The fingerprint Open's sources would have, from the manifest and the files' names, sizes and times
    // alone; none without a manifest.
    static std::optional<uint64_t> FingerprintOf(SourceID kind, const std::string& dir);

    SourceID Kind() const { return kind; }
    const std::vector<RasterInfo>& Rasters(RasterLayer layer) const {
        return layers[static_cast<size_t>(layer)];
    }
    // Changes with the manifest's and every listed file's name, size and modification time.
    uint64_t Fingerprint() const { return fingerprint; }
    // The finest pixel of any raster, radians per row.
    double FinestPixelAngle() const { return finest; }
    // The server level (maxLod) whose deepest tiles have texels about as fine as the finest raster pixel.
    int32_t SuggestedMaxLod(int tileSize) const;

    // The sources of one sector: windows of every layer around the sector (with a margin for the filters)
    // at a resolution its texels need. Safe from many threads at once: each call opens its own handles.
    // Made for ImageUse::RangesOnly, they only classify the sector, for a fraction of the work.
    // `handles`, where given, keeps the rasters open for the calling thread's next sectors.
    PlanetSources ForSector(const SectorKey& key, int tileSize, ImageUse use = ImageUse::Sampling,
                            RasterHandles* handles = nullptr) const;

    // One layer's rasters warped onto a window of the planet-wide grid (tests and the sector windows):
    // `rows` rows over the whole latitude range, the window's first column and row and its size in pixels.
    EquirectImage Window(RasterLayer layer, int64_t rows, int64_t column, int64_t row, int width, int height,
                         ImageUse use = ImageUse::Sampling, RasterHandles* handles = nullptr) const;

private:
    GdalSources() = default;
    // The manifest's bytes and each layer's raster paths; false when there is no manifest.
    static bool ReadManifest(SourceID kind, const std::string& dir, std::vector<uint8_t>& bytes,
                             std::array<std::vector<std::string>, RASTER_LAYER_COUNT>& paths);

    SourceID kind = SourceID::Earth;
    std::string targetWkt;  // the planet's geographic coordinates
    std::array<std::vector<RasterInfo>, RASTER_LAYER_COUNT> layers;
    std::array<float, RASTER_LAYER_COUNT> meanContrast{};
    uint64_t fingerprint = 0;
    double finest = 0.0;
};

}  // namespace planet
