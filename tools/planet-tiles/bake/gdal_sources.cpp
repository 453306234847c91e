#include "planet-tiles/bake/gdal_sources.h"

#include "data/sector_file_item.h"
#include "planet-tiles/bake/byte_rounding.h"
#include "planet-tiles/bake/fnv_hash.h"
#include "planet-tiles/bake/height_curve.h"
#include "planet-tiles/bake/sector_tile_baker.h"
#include "platform/io/files.h"

#include <cpl_conv.h>
#include <gdal.h>
#include <gdal_alg.h>
#include <gdal_utils.h>
#include <ogr_srs_api.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <mutex>
#include <numbers>
#include <stdexcept>
#include <system_error>

namespace planet {

namespace {

constexpr double DEG = 180.0 / std::numbers::pi;
constexpr const char* RASTER_LAYER_NAMES[RASTER_LAYER_COUNT] = {"color", "height", "water", "night",
                                                                "clouds"};
// Metres that the 8-bit relief of a planet without a calibrated scale spans.
constexpr double LINEAR_LOW_METRES = -11000.0;
constexpr double LINEAR_HIGH_METRES = 22000.0;
// Rows of the planet-wide window the mean contrast of each layer is taken from.
constexpr int64_t CONTRAST_ROWS = 1024;
// Window pixels beyond the sector's texels, for the filters, the normals' border and the contrast.
constexpr int64_t MARGIN = 16;
// The most pixels a window takes: a sector around a pole spans every longitude, and at the grid that its
// texels would ask for its window would grow with the square of its level; it takes a coarser grid.
constexpr int64_t MAX_WINDOW_PIXELS = int64_t{1} << 21;
// Memory (MB) one warp may take for the rasters' pixels under a window.
constexpr const char* WARP_MEMORY_MB = "32";

void RegisterOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        GDALAllRegister();
        // Rasters far larger than memory are read block by block through a cache of this size (MB).
        CPLSetConfigOption("GDAL_CACHEMAX", "128");
    });
}

struct DatasetCloser {
    void operator()(void* ds) const {
        if (ds != nullptr) {
            GDALClose(ds);
        }
    }
};
using Dataset = std::unique_ptr<void, DatasetCloser>;

// argv-style options for GDAL's utility functions.
class Options {
public:
    void Add(const std::string& value) { values.push_back(value); }
    char** Argv() {
        pointers.clear();
        for (std::string& value : values) {
            pointers.push_back(value.data());
        }
        pointers.push_back(nullptr);
        return pointers.data();
    }

private:
    std::vector<std::string> values;
    std::vector<char*> pointers;
};

std::string Number(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

int Channels(RasterLayer layer) {
    return layer == RasterLayer::Color || layer == RasterLayer::Night ? 3 : 1;
}

// The planet's own geographic coordinates when no raster names its body.
std::string DefaultWkt(SourceID kind) {
    OGRSpatialReferenceH srs = OSRNewSpatialReference(nullptr);
    if (kind == SourceID::Earth) {
        OSRSetWellKnownGeogCS(srs, "WGS84");
    } else {
        const double radius = kind == SourceID::Mars ? 3396190.0 : 1737400.0;
        OSRImportFromProj4(srs, ("+proj=longlat +R=" + Number(radius) + " +no_defs").c_str());
    }
    char* wkt = nullptr;
    OSRExportToWkt(srs, &wkt);
    std::string out = wkt != nullptr ? wkt : "";
    CPLFree(wkt);
    OSRDestroySpatialReference(srs);
    return out;
}

Dataset OpenRaster(const std::string& path) {
    GDALDatasetH ds = GDALOpenEx(path.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
    if (ds == nullptr) {
        throw std::runtime_error(path + ": GDAL cannot read it: " + CPLGetLastErrorMsg());
    }
    return Dataset(ds);
}

bool HasGeoTransform(GDALDatasetH ds) {
    double gt[6];
    if (GDALGetGeoTransform(ds, gt) != CE_None) {
        return false;
    }
    return !(gt[0] == 0.0 && gt[1] == 1.0 && gt[2] == 0.0 && gt[3] == 0.0 && gt[4] == 0.0 && gt[5] == 1.0);
}

// A raster with georeferencing: the file itself, or a virtual copy over it. The copy reads through the
// file's handle and does not keep the file open: the file must outlive it (a warp that looks for overviews
// would otherwise read a closed dataset).
struct Placed {
    Dataset file;
    Dataset view;  // destroyed before the file; empty when the file serves as it is
    GDALDatasetH get() const { return view ? view.get() : file.get(); }
};

// The raster as it is, or laid over the whole planet (column 0 at -180), in the planet's coordinates where
// it names none.
Placed Georeferenced(const RasterInfo& info, const std::string& targetWkt) {
    Placed placed{OpenRaster(info.path), nullptr};
    GDALDatasetH ds = placed.file.get();
    const bool hasSrs = GDALGetSpatialRef(ds) != nullptr;
    if (info.georeferenced && hasSrs) {
        return placed;
    }
    Options args;
    args.Add("-of");
    args.Add("VRT");
    if (!info.georeferenced) {
        for (const char* v : {"-a_ullr", "-180", "90", "180", "-90"}) {
            args.Add(v);
        }
    }
    args.Add("-a_srs");
    args.Add(targetWkt);
    GDALTranslateOptions* options = GDALTranslateOptionsNew(args.Argv(), nullptr);
    int usage = 0;
    GDALDatasetH vrt = GDALTranslate("", ds, options, &usage);
    GDALTranslateOptionsFree(options);
    if (vrt == nullptr) {
        throw std::runtime_error(info.path + ": cannot lay it on the planet: " + CPLGetLastErrorMsg());
    }
    placed.view.reset(vrt);
    return placed;
}

RasterInfo Inspect(const std::string& path, const std::string& targetWkt) {
    RasterInfo info;
    info.path = path;
    Dataset raw = OpenRaster(path);
    info.bands = GDALGetRasterCount(raw.get());
    if (info.bands < 1) {
        throw std::runtime_error(path + ": no raster bands");
    }
    info.metres = GDALGetRasterDataType(GDALGetRasterBand(raw.get(), 1)) != GDT_Byte;
    info.georeferenced = HasGeoTransform(raw.get());
    raw.reset();
    if (!info.georeferenced) {
        info.bounds = {-0.5 * std::numbers::pi, 0.5 * std::numbers::pi, -std::numbers::pi, std::numbers::pi,
                       true};
        Dataset ds = OpenRaster(path);
        info.pixelAngle = std::numbers::pi / GDALGetRasterYSize(ds.get());
        return info;
    }
    const Placed ds = Georeferenced(info, targetWkt);
    void* transformer =
        GDALCreateGenImgProjTransformer(ds.get(), nullptr, nullptr, targetWkt.c_str(), FALSE, 0.0, 0);
    if (transformer == nullptr) {
        throw std::runtime_error(path + ": cannot be warped onto the planet: " + CPLGetLastErrorMsg());
    }
    double gt[6];
    int width = 0;
    int height = 0;
    double extent[4];
    const CPLErr error = GDALSuggestedWarpOutput2(ds.get(), GDALGenImgProjTransform, transformer, gt, &width,
                                                  &height, extent, 0);
    GDALDestroyGenImgProjTransformer(transformer);
    if (error != CE_None || height < 1) {
        throw std::runtime_error(path + ": cannot be warped onto the planet: " + CPLGetLastErrorMsg());
    }
    // extent: min x, min y, max x, max y in degrees.
    info.bounds.lonLo = std::max(extent[0], -180.0) / DEG;
    info.bounds.lonHi = std::min(extent[2], 180.0) / DEG;
    info.bounds.latLo = std::max(extent[1], -90.0) / DEG;
    info.bounds.latHi = std::min(extent[3], 90.0) / DEG;
    info.bounds.allLongitudes = extent[2] - extent[0] >= 359.99;
    info.pixelAngle = std::abs(gt[5]) / DEG;
    return info;
}

void MixFile(uint64_t& hash, const std::string& path) {
    const std::string name = std::filesystem::path(path).filename().string();
    std::error_code error;
    const auto size = static_cast<uint64_t>(std::filesystem::file_size(path, error));
    const auto time =
        static_cast<int64_t>(std::filesystem::last_write_time(path, error).time_since_epoch().count());
    FnvMixBytes(hash, name.data(), name.size());
    FnvMixValue(hash, size);
    FnvMixValue(hash, static_cast<uint64_t>(time));
}

// The 8-bit value of a height in metres on the planet's relief scale: the Earth's calibrated curve, read
// backwards, or a linear span elsewhere.
class MetresScale {
public:
    explicit MetresScale(SourceID kind) : calibrated(kind == SourceID::Earth) {
        if (calibrated) {
            for (int v = 0; v < 256; ++v) {
                table[static_cast<size_t>(v)] = HeightCurve::EarthRelief().Metres(v);
            }
        }
    }

    uint8_t Value(double metres) const {
        if (!calibrated) {
            const double t = (metres - LINEAR_LOW_METRES) / (LINEAR_HIGH_METRES - LINEAR_LOW_METRES);
            return static_cast<uint8_t>(std::lround(std::clamp(t, 0.0, 1.0) * 255.0));
        }
        // The first value at or above the height, or the one below where that is nearer.
        const auto it = std::lower_bound(table.begin(), table.end(), metres);
        if (it == table.begin()) {
            return 0;
        }
        if (it == table.end()) {
            return 255;
        }
        const auto above = static_cast<int>(it - table.begin());
        return static_cast<uint8_t>(metres - *(it - 1) < *it - metres ? above - 1 : above);
    }

private:
    bool calibrated;
    std::array<double, 256> table{};
};

// Fills the window's pixels that no raster covered.
std::array<uint8_t, 3> DefaultBytes(SourceID kind, RasterLayer layer) {
    switch (layer) {
        case RasterLayer::Color: {
            const std::array<int, 3> c = SectorTileBaker::DefaultColorBytes(TileSpec(kind));
            return {static_cast<uint8_t>(c[0]), static_cast<uint8_t>(c[1]), static_cast<uint8_t>(c[2])};
        }
        case RasterLayer::Height:
            return {MetresScale(kind).Value(0.0), 0, 0};
        case RasterLayer::Night: {
            const platform::Color& dark = SectorFileItem::C_NIG_DEF;
            return {static_cast<uint8_t>(std::lround(dark.r * 255.0f)),
                    static_cast<uint8_t>(std::lround(dark.g * 255.0f)),
                    static_cast<uint8_t>(std::lround(dark.b * 255.0f))};
        }
        default:
            return {0, 0, 0};
    }
}

// One raster warped onto a piece of the window: its values as floats per band, and its coverage.
struct Warped {
    std::vector<float> values;  // bands planes of width x height
    std::vector<float> alpha;
    int bands = 0;
};

Warped Warp(GDALDatasetH source, const RasterInfo& info, const std::string& targetWkt, double west,
            double north, double pixel, int width, int height) {
    Options args;
    for (const char* v : {"-of", "MEM", "-ot", info.metres ? "Float32" : "Byte", "-et", "0", "-dstalpha",
                          "-wm", WARP_MEMORY_MB, "-t_srs"}) {
        args.Add(v);
    }
    args.Add(targetWkt);
    args.Add("-te");
    args.Add(Number(west * DEG));
    args.Add(Number((north - height * pixel) * DEG));
    args.Add(Number((west + width * pixel) * DEG));
    args.Add(Number(north * DEG));
    args.Add("-ts");
    args.Add(std::to_string(width));
    args.Add(std::to_string(height));
    args.Add("-r");
    // Far coarser than the raster: each pixel averages what lies under it; else interpolated.
    args.Add(pixel > 1.5 * info.pixelAngle ? "average" : "bilinear");
    GDALWarpAppOptions* options = GDALWarpAppOptionsNew(args.Argv(), nullptr);
    int usage = 0;
    Dataset out(GDALWarp("", nullptr, 1, &source, options, &usage));
    GDALWarpAppOptionsFree(options);
    if (!out) {
        throw std::runtime_error(info.path + ": warping failed: " + CPLGetLastErrorMsg());
    }
    Warped warped;
    const int count = GDALGetRasterCount(out.get());
    warped.bands = count - 1;
    const size_t plane = static_cast<size_t>(width) * static_cast<size_t>(height);
    warped.values.resize(plane * static_cast<size_t>(warped.bands));
    warped.alpha.resize(plane);
    for (int b = 1; b <= count; ++b) {
        float* into =
            b == count ? warped.alpha.data() : warped.values.data() + plane * static_cast<size_t>(b - 1);
        if (GDALRasterIO(GDALGetRasterBand(out.get(), b), GF_Read, 0, 0, width, height, into, width, height,
                         GDT_Float32, 0, 0) != CE_None) {
            throw std::runtime_error(info.path +
                                     ": reading the warped window failed: " + CPLGetLastErrorMsg());
        }
    }
    return warped;
}

// The geographic coordinates of the first raster that names its body.
std::string BodyWkt(const std::array<std::vector<std::string>, RASTER_LAYER_COUNT>& paths,
                    const std::string& fallback) {
    for (const auto& list : paths) {
        for (const std::string& path : list) {
            Dataset ds = OpenRaster(path);
            const OGRSpatialReferenceH srs = GDALGetSpatialRef(ds.get());
            if (srs == nullptr) {
                continue;
            }
            OGRSpatialReferenceH geographic = OSRCloneGeogCS(srs);
            char* wkt = nullptr;
            std::string out = fallback;
            if (geographic != nullptr && OSRExportToWkt(geographic, &wkt) == OGRERR_NONE && wkt != nullptr) {
                out = wkt;
            }
            CPLFree(wkt);
            if (geographic != nullptr) {
                OSRDestroySpatialReference(geographic);
            }
            return out;
        }
    }
    return fallback;
}

// The grey value of an RGB image, standing in for height where a planet has no elevation.
EquirectImage GreyOf(const EquirectImage& color, ImageUse use) {
    const std::vector<uint8_t>& rgb = color.Pixels();
    std::vector<uint8_t> grey(rgb.size() / 3);
    for (size_t i = 0; i < grey.size(); ++i) {
        grey[i] = static_cast<uint8_t>(
            (299 * rgb[3 * i] + 587 * rgb[3 * i + 1] + 114 * rgb[3 * i + 2] + 500) / 1000);
    }
    return EquirectImage(color.Width(), color.Height(), 1, std::move(grey), color.Extent(), use);
}

// The multiple of the window alignment at or below `v`.
int64_t Down(int64_t v) {
    const int64_t a = GdalSources::WINDOW_ALIGN;
    return v >= 0 ? v / a * a : -((-v + a - 1) / a) * a;
}

bool Intersects(const LatLonBox& bounds, double west, double east, double south, double north) {
    if (bounds.latHi < south || bounds.latLo > north) {
        return false;
    }
    return bounds.allLongitudes || !(bounds.lonHi < west || bounds.lonLo > east);
}

}  // namespace

std::string GdalSources::ManifestPath(SourceID kind, const std::string& dir) {
    return (std::filesystem::path(dir) / (TileSpec(kind).Name() + ".sources.json")).string();
}

bool GdalSources::ReadManifest(SourceID kind, const std::string& dir, std::vector<uint8_t>& bytes,
                               std::array<std::vector<std::string>, RASTER_LAYER_COUNT>& paths) {
    const std::string manifest = ManifestPath(kind, dir);
    std::error_code error;
    if (!std::filesystem::is_regular_file(manifest, error)) {
        return false;
    }
    bytes = platform::Files::ReadAllBytes(manifest);
    const nlohmann::json json = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (!json.is_object()) {
        throw std::runtime_error(manifest + ": not a JSON object of layers");
    }
    for (const auto& [name, list] : json.items()) {
        const auto* found = std::find(std::begin(RASTER_LAYER_NAMES), std::end(RASTER_LAYER_NAMES), name);
        if (found == std::end(RASTER_LAYER_NAMES) || !list.is_array() || list.empty()) {
            throw std::runtime_error(
                manifest + ": \"" + name +
                "\" is no layer with a list of rasters (color, height, water, night, clouds)");
        }
        for (const nlohmann::json& entry : list) {
            if (!entry.is_string() || entry.get<std::string>().empty()) {
                throw std::runtime_error(manifest + ": the rasters of \"" + name + "\" are file names");
            }
            std::filesystem::path path(entry.get<std::string>());
            if (path.is_relative()) {
                path = std::filesystem::path(dir) / path;
            }
            paths[static_cast<size_t>(found - std::begin(RASTER_LAYER_NAMES))].push_back(path.string());
        }
    }
    return true;
}

std::optional<uint64_t> GdalSources::FingerprintOf(SourceID kind, const std::string& dir) {
    std::vector<uint8_t> bytes;
    std::array<std::vector<std::string>, RASTER_LAYER_COUNT> paths;
    if (!ReadManifest(kind, dir, bytes, paths)) {
        return std::nullopt;
    }
    uint64_t hash = FNV_OFFSET_BASIS;
    FnvMixBytes(hash, bytes.data(), bytes.size());
    for (const auto& list : paths) {
        for (const std::string& path : list) {
            MixFile(hash, path);
        }
    }
    return hash;
}

std::unique_ptr<GdalSources> GdalSources::Open(SourceID kind, const std::string& dir) {
    std::vector<uint8_t> bytes;
    std::array<std::vector<std::string>, RASTER_LAYER_COUNT> paths;
    if (!ReadManifest(kind, dir, bytes, paths)) {
        return nullptr;
    }
    RegisterOnce();
    std::unique_ptr<GdalSources> sources(new GdalSources());
    sources->kind = kind;
    sources->fingerprint = *FingerprintOf(kind, dir);
    // The planet's coordinates: those of the first raster that names a body, else the planet's default.
    sources->targetWkt = kind == SourceID::Earth ? DefaultWkt(kind) : BodyWkt(paths, DefaultWkt(kind));
    sources->finest = std::numbers::pi;
    for (size_t layer = 0; layer < paths.size(); ++layer) {
        for (const std::string& path : paths[layer]) {
            RasterInfo info = Inspect(path, sources->targetWkt);
            sources->finest = std::min(sources->finest, info.pixelAngle);
            sources->layers[layer].push_back(std::move(info));
        }
    }
    // What "rough" means for each layer, the same for every window.
    const auto whole = [&](RasterLayer layer) {
        return sources->Window(layer, CONTRAST_ROWS, 0, 0, static_cast<int>(2 * CONTRAST_ROWS),
                               static_cast<int>(CONTRAST_ROWS));
    };
    for (int layer = 0; layer < RASTER_LAYER_COUNT; ++layer) {
        if (!sources->layers[static_cast<size_t>(layer)].empty()) {
            sources->meanContrast[static_cast<size_t>(layer)] =
                whole(static_cast<RasterLayer>(layer)).MeanContrast();
        }
    }
    if (sources->layers[static_cast<size_t>(RasterLayer::Height)].empty()) {
        sources->meanContrast[static_cast<size_t>(RasterLayer::Height)] =
            GreyOf(whole(RasterLayer::Color), ImageUse::Sampling).MeanContrast();
    }
    return sources;
}

int32_t GdalSources::SuggestedMaxLod(int tileSize) const {
    // A sector of level lod spans about (pi / 2) / 2^lod of the planet over tileSize - 1 texels.
    const double texels = 0.5 * std::numbers::pi / (static_cast<double>(tileSize - 1) * finest);
    const int32_t lod = std::max(0, static_cast<int32_t>(std::ceil(std::log2(std::max(texels, 1.0)))));
    return lod + 8;
}

EquirectImage GdalSources::Window(RasterLayer layer, int64_t rows, int64_t column, int64_t row, int width,
                                  int height, ImageUse use, RasterHandles* handles) const {
    const int channels = Channels(layer);
    const double pixel = std::numbers::pi / static_cast<double>(rows);
    const int64_t columns = 2 * rows;
    const auto& rasters = layers[static_cast<size_t>(layer)];
    const double north = 0.5 * std::numbers::pi - static_cast<double>(row) * pixel;
    ImageExtent extent;
    if (width < columns) {
        extent.west = -std::numbers::pi + static_cast<double>(column) * pixel;
        extent.lonSpan = width * pixel;
    }
    extent.north = north;
    extent.latSpan = height * pixel;
    if (rasters.empty()) {
        // A layer without rasters is its default everywhere: two pixels across carry it.
        const std::array<uint8_t, 3> fill = DefaultBytes(kind, layer);
        std::vector<uint8_t> uniform;
        for (int i = 0; i < 4; ++i) {
            uniform.insert(uniform.end(), fill.begin(), fill.begin() + channels);
        }
        return EquirectImage(2, 2, channels, std::move(uniform), extent, use);
    }
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    std::vector<uint8_t> pixels(count * static_cast<size_t>(channels));
    std::vector<uint8_t> filled(count, 0);
    size_t left = count;
    const MetresScale scale(kind);
    // A window across the antimeridian is warped in two pieces, each inside -180..180.
    struct Piece {
        int64_t column;  // on the planet-wide grid, 0..columns
        int x;           // in the window
        int width;
    };
    std::vector<Piece> pieces;
    int64_t c = ((column % columns) + columns) % columns;
    int x = 0;
    while (x < width) {
        const int w = static_cast<int>(std::min<int64_t>(width - x, columns - c));
        pieces.push_back({c, x, w});
        x += w;
        c = 0;
    }
    for (const RasterInfo& raster : rasters) {
        for (const Piece& piece : pieces) {
            if (left == 0) {
                break;
            }
            const double west = -std::numbers::pi + static_cast<double>(piece.column) * pixel;
            if (!Intersects(raster.bounds, west, west + piece.width * pixel, north - height * pixel, north)) {
                continue;
            }
            Placed own;
            GDALDatasetH source = nullptr;
            if (handles != nullptr) {
                std::array<void*, 2>& kept = handles->open[raster.path];
                if (kept[0] == nullptr) {
                    Placed placed = Georeferenced(raster, targetWkt);
                    kept = {placed.file.release(), placed.view.release()};
                }
                source = kept[1] != nullptr ? kept[1] : kept[0];
            } else {
                own = Georeferenced(raster, targetWkt);
                source = own.get();
            }
            const Warped warped = Warp(source, raster, targetWkt, west, north, pixel, piece.width, height);
            const size_t plane = static_cast<size_t>(piece.width) * static_cast<size_t>(height);
            for (int y = 0; y < height; ++y) {
                for (int px = 0; px < piece.width; ++px) {
                    const size_t from =
                        static_cast<size_t>(y) * static_cast<size_t>(piece.width) + static_cast<size_t>(px);
                    const size_t at = static_cast<size_t>(y) * static_cast<size_t>(width) +
                                      static_cast<size_t>(piece.x + px);
                    // Half covered counts: a raster's edge then falls midway between its pixels.
                    if (filled[at] != 0 || warped.alpha[from] < 127.5f) {
                        continue;
                    }
                    filled[at] = 1;
                    --left;
                    for (int k = 0; k < channels; ++k) {
                        const int band = std::min(k, warped.bands - 1);
                        const float v = warped.values[plane * static_cast<size_t>(band) + from];
                        pixels[at * static_cast<size_t>(channels) + static_cast<size_t>(k)] =
                            layer == RasterLayer::Height && raster.metres ? scale.Value(v) : RoundToByte(v);
                    }
                }
            }
        }
    }
    if (left > 0) {
        const std::array<uint8_t, 3> fill = DefaultBytes(kind, layer);
        for (size_t i = 0; i < count; ++i) {
            if (filled[i] == 0) {
                for (int k = 0; k < channels; ++k) {
                    pixels[i * static_cast<size_t>(channels) + static_cast<size_t>(k)] =
                        fill[static_cast<size_t>(k)];
                }
            }
        }
    }
    EquirectImage image(width, height, channels, std::move(pixels), extent, use);
    if (meanContrast[static_cast<size_t>(layer)] > 0.0f) {
        image.SetMeanContrast(meanContrast[static_cast<size_t>(layer)]);
    }
    return image;
}

RasterHandles::~RasterHandles() {
    for (const auto& [path, kept] : open) {
        // The view reads through the file: it goes first.
        for (void* ds : {kept[1], kept[0]}) {
            if (ds != nullptr) {
                GDALClose(ds);
            }
        }
    }
}

PlanetSources GdalSources::ForSector(const SectorKey& key, int tileSize, ImageUse use,
                                     RasterHandles* handles) const {
    // The sector's reach on the planet, from its border texels (and the one beyond, which the normals read).
    double latLo = 0.5 * std::numbers::pi;
    double latHi = -0.5 * std::numbers::pi;
    double lat = 0.0;
    double lonCentre = 0.0;
    const double middle = 0.5 * (tileSize - 1);
    const glm::dvec2 centre = SectorTileBaker::FacePoint(key, tileSize, middle, middle);
    SectorTileBaker::ToLatLon(SectorTileBaker::Direction(key.side, centre.x, centre.y), lat, lonCentre);
    double east = 0.0;
    double westOf = 0.0;
    constexpr int STEPS = 32;
    for (int i = 0; i <= STEPS; ++i) {
        const double f = -2.0 + (tileSize + 3.0) * i / STEPS;
        const double edges[4][2] = {{f, -2.0}, {f, tileSize + 1.0}, {-2.0, f}, {tileSize + 1.0, f}};
        for (const auto& st : edges) {
            const glm::dvec2 uv = SectorTileBaker::FacePoint(key, tileSize, st[0], st[1]);
            double lon = 0.0;
            SectorTileBaker::ToLatLon(SectorTileBaker::Direction(key.side, uv.x, uv.y), lat, lon);
            latLo = std::min(latLo, lat);
            latHi = std::max(latHi, lat);
            double d = lon - lonCentre;
            d -= 2.0 * std::numbers::pi * std::round(d / (2.0 * std::numbers::pi));
            east = std::max(east, d);
            westOf = std::min(westOf, d);
        }
    }
    bool allLongitudes = east - westOf > std::numbers::pi;
    if (key.side == 0 || key.side == 4) {
        // The pole lies at the middle of its face.
        const SectorFaceRange range = FaceRange(key.lod, key.lodx, key.lody);
        if (range.uLo <= 0.0f && range.uHi >= 0.0f && range.vLo <= 0.0f && range.vHi >= 0.0f) {
            allLongitudes = true;
            (key.side == 0 ? latHi : latLo) = (key.side == 0 ? 0.5 : -0.5) * std::numbers::pi;
        }
    }
    // The planet-wide grid: a power of two times the alignment, at least as fine as the finest raster, and
    // of that the coarsest level still finer than the sector's texels between its face's centre (an angle
    // of one per face unit) and corners (a third).
    const double texel = 0.6 * (2.0 / std::exp2(key.lod)) / (tileSize - 1);
    int64_t rows0 = WINDOW_ALIGN;
    while (std::numbers::pi / static_cast<double>(rows0) > finest) {
        rows0 *= 2;
    }
    int64_t rows = rows0;
    while (rows / 2 >= WINDOW_ALIGN && std::numbers::pi / static_cast<double>(rows / 2) <= texel) {
        rows /= 2;
    }
    int64_t row0 = 0;
    int64_t row1 = 0;
    int64_t column0 = 0;
    int64_t column1 = 0;
    for (;; rows /= 2) {
        const double pixel = std::numbers::pi / static_cast<double>(rows);
        row0 = std::max<int64_t>(
            0, Down(static_cast<int64_t>(std::floor((0.5 * std::numbers::pi - latHi) / pixel)) - MARGIN));
        row1 = std::min<int64_t>(
            rows,
            -Down(-(static_cast<int64_t>(std::ceil((0.5 * std::numbers::pi - latLo) / pixel)) + MARGIN)));
        const int64_t columns = 2 * rows;
        column0 = 0;
        column1 = columns;
        if (!allLongitudes) {
            column0 = Down(static_cast<int64_t>(std::floor((lonCentre + westOf + std::numbers::pi) / pixel)) -
                           MARGIN);
            column1 = -Down(
                -(static_cast<int64_t>(std::ceil((lonCentre + east + std::numbers::pi) / pixel)) + MARGIN));
            if (column1 - column0 >= columns) {
                column0 = 0;
                column1 = columns;
            }
        }
        if ((row1 - row0) * (column1 - column0) <= MAX_WINDOW_PIXELS || rows <= WINDOW_ALIGN) {
            break;
        }
    }
    const auto width = static_cast<int>(column1 - column0);
    const auto height = static_cast<int>(row1 - row0);
    const SectorLayerSet& used = TileSpec(kind).Layers();
    const auto window = [&](RasterLayer layer) {
        return Window(layer, rows, column0, row0, width, height, use, handles);
    };
    EquirectImage color = window(RasterLayer::Color);
    EquirectImage relief;
    if (const auto& heights = Rasters(RasterLayer::Height); !heights.empty()) {
        // Heights are read on a grid no finer than their own finest raster: the baker interpolates between
        // their 8-bit values smoothly, where a finer window would round every value in between back to a
        // whole step and the normals would draw the steps as contour lines.
        double finestHeight = std::numbers::pi;
        for (const RasterInfo& raster : heights) {
            finestHeight = std::min(finestHeight, raster.pixelAngle);
        }
        int64_t coarser = 1;
        while (rows / (2 * coarser) >= WINDOW_ALIGN && rows % (2 * coarser) == 0 &&
               std::numbers::pi / static_cast<double>(rows / (2 * coarser)) <= finestHeight) {
            coarser *= 2;
        }
        if (coarser == 1) {
            relief = window(RasterLayer::Height);
        } else {
            const int64_t heightRows = rows / coarser;
            const auto floorDiv = [coarser](int64_t v) {
                return v >= 0 ? v / coarser : -((-v + coarser - 1) / coarser);
            };
            const int64_t hRow0 = std::max<int64_t>(0, Down(floorDiv(row0) - MARGIN));
            const int64_t hRow1 = std::min<int64_t>(heightRows, -Down(-(-floorDiv(-row1) + MARGIN)));
            int64_t hColumn0 = 0;
            int64_t hColumn1 = 2 * heightRows;
            if (column1 - column0 < 2 * rows) {
                hColumn0 = Down(floorDiv(column0) - MARGIN);
                hColumn1 = -Down(-(-floorDiv(-column1) + MARGIN));
                if (hColumn1 - hColumn0 >= 2 * heightRows) {
                    hColumn0 = 0;
                    hColumn1 = 2 * heightRows;
                }
            }
            relief =
                Window(RasterLayer::Height, heightRows, hColumn0, hRow0,
                       static_cast<int>(hColumn1 - hColumn0), static_cast<int>(hRow1 - hRow0), use, handles);
        }
    } else {
        relief = GreyOf(color, use);
        relief.SetMeanContrast(meanContrast[static_cast<size_t>(RasterLayer::Height)]);
    }
    EquirectImage water = used[SectorLayer::Spec] ? window(RasterLayer::Water) : EquirectImage();
    EquirectImage night = used[SectorLayer::Night] ? window(RasterLayer::Night) : EquirectImage();
    EquirectImage clouds = used[SectorLayer::Clouds] ? window(RasterLayer::Clouds) : EquirectImage();
    PlanetSources sources(kind, std::move(color), std::move(relief), std::move(water), std::move(night),
                          std::move(clouds));
    if (!sources.night.Empty() && meanContrast[static_cast<size_t>(RasterLayer::Night)] > 0.0f) {
        sources.night.SetMeanContrast(meanContrast[static_cast<size_t>(RasterLayer::Night)]);
    }
    const auto& heights = Rasters(RasterLayer::Height);
    if (kind == SourceID::Earth &&
        std::any_of(heights.begin(), heights.end(), [](const RasterInfo& r) { return r.metres; })) {
        sources.heightCurve = &HeightCurve::EarthRelief();
    }
    return sources;
}

}  // namespace planet
