#include "planet-tiles/bake/gdal_sources.h"

#include "bake/geotiff_maker.h"
#include "planet-tiles/bake/height_curve.h"
#include "planet-tiles/bake/sector_tile_baker.h"
#include "platform/io/files.h"
#include "platform/io/png_file.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

namespace planet {
namespace {

using testing::Degrees;
using testing::GeoTiff;
using testing::WriteGeoTiff;

constexpr double EARTH_RADIUS = 6378137.0;

void WriteManifest(const std::string& dir, const std::string& json) {
    std::ofstream(GdalSources::ManifestPath(SourceID::Earth, dir)) << json;
}

// The window pixel at (lat, lon) of a window over the whole planet with one-degree pixels.
struct WholePlanet {
    EquirectImage image;
    std::vector<uint8_t> At(double lat, double lon) const {
        const int x = static_cast<int>(std::floor(lon + 180.0));
        const int y = static_cast<int>(std::floor(90.0 - lat));
        const auto c = static_cast<size_t>(image.Channels());
        const size_t at =
            (static_cast<size_t>(y) * static_cast<size_t>(image.Width()) + static_cast<size_t>(x)) * c;
        return {image.Pixels().begin() + static_cast<std::ptrdiff_t>(at),
                image.Pixels().begin() + static_cast<std::ptrdiff_t>(at + c)};
    }
};

WholePlanet Whole(const GdalSources& sources, RasterLayer layer) {
    return {sources.Window(layer, 180, 0, 0, 360, 180)};
}

// Colour that is red west of Greenwich and blue east of it.
GeoTiff Halves(double west, double width) {
    GeoTiff tiff;
    tiff.width = static_cast<int>(width);
    tiff.height = 180;
    tiff.bands = 3;
    tiff.geoTransform = Degrees(west, 90.0, 1.0);
    tiff.value = [](double lon, double, int band) {
        const bool westOfGreenwich = lon < 0.0;
        return band == 0   ? (westOfGreenwich ? 220.0 : 10.0)
               : band == 1 ? 40.0
                           : (westOfGreenwich ? 10.0 : 230.0);
    };
    return tiff;
}

// A regional detail over 10..40 E, 10..40 N in quarter-degree pixels, all green.
GeoTiff GreenDetail() {
    GeoTiff detail;
    detail.width = 120;
    detail.height = 120;
    detail.bands = 3;
    detail.geoTransform = Degrees(10.0, 40.0, 0.25);
    detail.value = [](double, double, int band) { return band == 1 ? 250.0 : 0.0; };
    return detail;
}

TEST(GdalSources, ARegionalSourceFillsWhatItCoversAndTheGlobalBaseTheRest) {
    test_support::TempFolder dir{"gdal-regional"};
    WriteGeoTiff(dir / "base.tif", Halves(-180.0, 360.0));
    WriteGeoTiff(dir / "detail.tif", GreenDetail());
    WriteManifest(dir.Path().string(), R"({"color": ["detail.tif", "base.tif"]})");

    const auto sources = GdalSources::Open(SourceID::Earth, dir.Path().string());
    ASSERT_TRUE(sources);
    const WholePlanet whole = Whole(*sources, RasterLayer::Color);
    struct Case {
        double lat, lon;
        std::vector<uint8_t> rgb;
    };
    const Case cases[] = {
        {25.5, 25.5, {0, 250, 0}},    // inside the detail
        {11.5, 38.5, {0, 250, 0}},    // inside, by its corner
        {45.5, 25.5, {10, 40, 230}},  // north of it: the base
        {25.5, 45.5, {10, 40, 230}},  // east of it
        {25.5, -100.5, {220, 40, 10}}, {-60.5, 25.5, {10, 40, 230}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(whole.At(c.lat, c.lon), c.rgb) << c.lat << ", " << c.lon;
    }
    // The finest raster sets the depth: quarter-degree pixels resolve deeper than the base's degrees.
    EXPECT_NEAR(sources->FinestPixelAngle(), 0.25 / 180.0 * std::numbers::pi, 1e-9);
}

TEST(GdalSources, AGlobalImageWithoutGeoreferencingLiesUnderARegionalDetail) {
    // As the fetched images are: a plain picture of the whole planet, column 0 at -180, last in the list.
    test_support::TempFolder dir{"gdal-plain-base"};
    std::vector<uint8_t> pixels;
    for (int y = 0; y < 180; ++y) {
        for (int x = 0; x < 360; ++x) {
            const bool west = x < 180;
            pixels.insert(pixels.end(), {uint8_t(west ? 220 : 10), 40, uint8_t(west ? 10 : 230)});
        }
    }
    platform::WritePng(dir / "base.png", 360, 180, 3, pixels, platform::RowOrder::TopDown);
    WriteGeoTiff(dir / "detail.tif", GreenDetail());
    WriteManifest(dir.Path().string(), R"({"color": ["detail.tif", "base.png"]})");

    const auto sources = GdalSources::Open(SourceID::Earth, dir.Path().string());
    ASSERT_TRUE(sources);
    // Windows coarser than the picture average it through its overviews, finer ones interpolate it: both
    // read the picture behind the copy that lays it on the planet.
    const WholePlanet whole = Whole(*sources, RasterLayer::Color);
    EXPECT_EQ(whole.At(25.5, 25.5), (std::vector<uint8_t>{0, 250, 0}));
    EXPECT_EQ(whole.At(25.5, -100.5), (std::vector<uint8_t>{220, 40, 10}));
    EXPECT_EQ(whole.At(-60.5, 100.5), (std::vector<uint8_t>{10, 40, 230}));
    const EquirectImage coarse = sources->Window(RasterLayer::Color, 45, 0, 0, 90, 45);
    EXPECT_EQ(coarse.Width(), 90);
    const EquirectImage fine = sources->Window(RasterLayer::Color, 720, 100, 100, 64, 64);
    EXPECT_EQ(fine.Width(), 64);
}

TEST(GdalSources, HeightsCoarserThanTheColourRiseSmoothlyInTheNormalsWithoutSteps) {
    // A one-degree height ramp of one 8-bit step per degree eastwards under colour a hundred times finer.
    test_support::TempFolder dir{"gdal-height-steps"};
    GeoTiff color;
    color.width = 1000;
    color.height = 1000;
    color.bands = 3;
    color.geoTransform = Degrees(-5.0, 5.0, 0.01);
    color.value = [](double, double, int) { return 120.0; };
    WriteGeoTiff(dir / "color.tif", color);
    GeoTiff height;
    height.width = 360;
    height.height = 180;
    height.geoTransform = Degrees(-180.0, 90.0, 1.0);
    height.value = [](double lon, double, int) { return std::clamp(128.0 + lon, 0.0, 255.0); };
    WriteGeoTiff(dir / "height.tif", height);
    WriteManifest(dir.Path().string(), R"({"color": ["color.tif"], "height": ["height.tif"]})");
    const auto sources = GdalSources::Open(SourceID::Earth, dir.Path().string());
    ASSERT_TRUE(sources);

    // A sector of about 2.8 degrees just off a face's centre, its texels about as fine as the colour.
    constexpr int SIZE = 256;
    for (const SectorKey key : {SectorKey{2, 5, 16, 16}, SectorKey{2, 5, 15, 15}}) {
        const PlanetSources sector = sources->ForSector(key, SIZE);
        SectorTiles tiles;
        SectorLayerSet want{};
        want[SectorLayer::Normal] = true;
        SectorTileBaker(sector, SIZE, SectorTileBaker::AddedDetail::Off).Bake(key, want, tiles);
        const std::vector<uint8_t>& normal = tiles.Pixels[SectorLayer::Normal];
        // Along the middle row the slope is the ramp's everywhere: heights rounded to whole steps on the
        // colour's finer grid would be flat between the steps and steep at each.
        int lo = 255;
        int hi = 0;
        for (int s = 8; s < SIZE - 8; ++s) {
            const int red = normal[static_cast<size_t>((SIZE / 2 * SIZE + s) * 3)];
            lo = std::min(lo, red);
            hi = std::max(hi, red);
        }
        EXPECT_LE(hi - lo, 4) << "sector x " << key.lodx << ": red from " << lo << " to " << hi;
    }
}

TEST(GdalSources, AWebMercatorSourceIsWarpedOntoLatitudeAndLongitude) {
    test_support::TempFolder dir{"gdal-mercator"};
    // White north of 45 degrees; a raster read as if it were plate carrée over its bounds would put that
    // line near 29 degrees.
    const double top = EARTH_RADIUS * std::asinh(std::tan(80.0 / 180.0 * std::numbers::pi));
    GeoTiff tiff;
    tiff.width = 360;
    tiff.height = 360;
    tiff.srs = "EPSG:3857";
    const double pixel = 2.0 * std::numbers::pi * EARTH_RADIUS / tiff.width;
    tiff.geoTransform = {-std::numbers::pi * EARTH_RADIUS, pixel, 0.0, top, 0.0, -2.0 * top / tiff.height};
    tiff.value = [](double, double y, int) {
        const double lat = std::atan(std::sinh(y / EARTH_RADIUS)) * 180.0 / std::numbers::pi;
        return lat > 45.0 ? 255.0 : 0.0;
    };
    WriteGeoTiff(dir / "mercator.tif", tiff);
    WriteManifest(dir.Path().string(), R"({"color": ["mercator.tif"]})");

    const auto sources = GdalSources::Open(SourceID::Earth, dir.Path().string());
    ASSERT_TRUE(sources);
    const WholePlanet whole = Whole(*sources, RasterLayer::Color);
    const std::array<int, 3> none = SectorTileBaker::DefaultColorBytes(TileSpec(SourceID::Earth));
    struct Case {
        double lat, lon;
        std::vector<uint8_t> rgb;
    };
    const Case cases[] = {
        {50.5, 0.5, {255, 255, 255}},
        {70.5, -120.5, {255, 255, 255}},
        {40.5, 0.5, {0, 0, 0}},
        {30.5, 90.5, {0, 0, 0}},
        {-50.5, 0.5, {0, 0, 0}},
        // Beyond the raster's 80 degrees the planet's default colour shows.
        {85.5,
         0.5,
         {static_cast<uint8_t>(none[0]), static_cast<uint8_t>(none[1]), static_cast<uint8_t>(none[2])}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(whole.At(c.lat, c.lon), c.rgb) << c.lat << ", " << c.lon;
    }
}

TEST(GdalSources, ElevationInMetresComesOutOnTheCalibratedReliefScale) {
    for (const GDALDataType type : {GDT_Int16, GDT_Float32}) {
        test_support::TempFolder dir{"gdal-elevation"};
        GeoTiff dem;
        dem.width = 360;
        dem.height = 180;
        dem.type = type;
        dem.geoTransform = Degrees(-180.0, 90.0, 1.0);
        dem.value = [](double lon, double, int) {
            return lon < -90.0 ? -3000.0 : lon < 0.0 ? 1000.0 : 4000.0;
        };
        WriteGeoTiff(dir / "dem.tif", dem);
        WriteGeoTiff(dir / "color.tif", Halves(-180.0, 360.0));
        WriteManifest(dir.Path().string(), R"({"color": ["color.tif"], "height": ["dem.tif"]})");

        const auto sources = GdalSources::Open(SourceID::Earth, dir.Path().string());
        ASSERT_TRUE(sources);
        const WholePlanet whole = Whole(*sources, RasterLayer::Height);
        const HeightCurve& curve = HeightCurve::EarthRelief();
        for (const double metres : {-3000.0, 1000.0, 4000.0}) {
            const double lon = metres < 0.0 ? -120.5 : metres < 2000.0 ? -45.5 : 45.5;
            const double back = curve.Metres(whole.At(0.5, lon)[0]);
            EXPECT_NEAR(back, metres, 0.03 * std::abs(metres) + 60.0) << "type " << type << " lon " << lon;
        }
        // The sectors' sources take the calibrated scale, so the relief is in metres as for the Earth's
        // elevation tiles.
        const PlanetSources sector = sources->ForSector({2, 1, 1, 0}, 16);
        EXPECT_EQ(sector.heightCurve, &curve);
        EXPECT_NEAR(sector.Relief(static_cast<float>(whole.At(0.5, 45.5)[0]) / 255.0f), 4000.0 / 8848.0,
                    0.03);
    }
}

TEST(GdalSources, AVrtOfSeveralFilesReadsAsOneMosaic) {
    test_support::TempFolder dir{"gdal-vrt"};
    WriteGeoTiff(dir / "west.tif", Halves(-180.0, 180.0));
    WriteGeoTiff(dir / "east.tif", Halves(0.0, 180.0));
    testing::WriteVrt(dir / "mosaic.vrt", {dir / "west.tif", dir / "east.tif"});
    WriteManifest(dir.Path().string(), R"({"color": ["mosaic.vrt"]})");

    const auto sources = GdalSources::Open(SourceID::Earth, dir.Path().string());
    ASSERT_TRUE(sources);
    const WholePlanet whole = Whole(*sources, RasterLayer::Color);
    EXPECT_EQ(whole.At(10.5, -90.5), (std::vector<uint8_t>{220, 40, 10}));
    EXPECT_EQ(whole.At(-10.5, 90.5), (std::vector<uint8_t>{10, 40, 230}));
    EXPECT_EQ(whole.At(60.5, -0.5), (std::vector<uint8_t>{220, 40, 10}));
    EXPECT_EQ(whole.At(60.5, 0.5), (std::vector<uint8_t>{10, 40, 230}));
}

TEST(GdalSources, AMoonMosaicInMetresOnTheMoonsSphereLandsOnTheMoonsLatitudes) {
    test_support::TempFolder dir{"gdal-moon"};
    // Equidistant cylindrical in metres on the Moon's sphere, as lunar mosaics come: bright north of 30
    // degrees and east of 90, dark elsewhere.
    constexpr double MOON_RADIUS = 1737400.0;
    const double metresPerDegree = MOON_RADIUS * std::numbers::pi / 180.0;
    GeoTiff tiff;
    tiff.width = 720;
    tiff.height = 360;
    tiff.srs = "+proj=eqc +lat_ts=0 +lon_0=0 +x_0=0 +y_0=0 +R=1737400 +units=m +no_defs";
    tiff.geoTransform = {-180.0 * metresPerDegree, 0.5 * metresPerDegree, 0.0, 90.0 * metresPerDegree, 0.0,
                         -0.5 * metresPerDegree};
    tiff.value = [=](double x, double y, int) {
        const double lon = x / metresPerDegree;
        const double lat = y / metresPerDegree;
        return lat > 30.0 || lon > 90.0 ? 240.0 : 20.0;
    };
    WriteGeoTiff(dir / "moon.tif", tiff);
    std::ofstream(GdalSources::ManifestPath(SourceID::Moon, dir.Path().string()))
        << R"({"color": ["moon.tif"]})";

    const auto sources = GdalSources::Open(SourceID::Moon, dir.Path().string());
    ASSERT_TRUE(sources);
    EXPECT_NEAR(sources->FinestPixelAngle(), 0.5 / 180.0 * std::numbers::pi, 1e-6);
    const WholePlanet whole = Whole(*sources, RasterLayer::Color);
    struct Case {
        double lat, lon;
        uint8_t grey;
    };
    const Case cases[] = {
        {35.5, 0.5, 240}, {25.5, 0.5, 20}, {0.5, 95.5, 240}, {0.5, 85.5, 20}, {-60.5, -120.5, 20}};
    for (const Case& c : cases) {
        EXPECT_EQ(whole.At(c.lat, c.lon), (std::vector<uint8_t>{c.grey, c.grey, c.grey}))
            << c.lat << ", " << c.lon;
    }
}

TEST(GdalSources, APolarStereographicDetailCoversItsCapUnderTheGlobalBase) {
    test_support::TempFolder dir{"gdal-polar"};
    WriteGeoTiff(dir / "base.tif", Halves(-180.0, 360.0));
    // Antarctic polar stereographic, 6000 km square around the pole: green within 70 degrees south.
    GeoTiff cap;
    cap.width = 300;
    cap.height = 300;
    cap.bands = 3;
    cap.srs = "EPSG:3031";
    cap.geoTransform = {-3.0e6, 20000.0, 0.0, 3.0e6, 0.0, -20000.0};
    cap.value = [](double, double, int band) { return band == 1 ? 200.0 : 30.0; };
    WriteGeoTiff(dir / "cap.tif", cap);
    WriteManifest(dir.Path().string(), R"({"color": ["cap.tif", "base.tif"]})");

    const auto sources = GdalSources::Open(SourceID::Earth, dir.Path().string());
    ASSERT_TRUE(sources);
    const WholePlanet whole = Whole(*sources, RasterLayer::Color);
    struct Case {
        double lat, lon;
        std::vector<uint8_t> rgb;
    };
    const Case cases[] = {
        {-89.5, 0.5, {30, 200, 30}},    {-75.5, -120.5, {30, 200, 30}}, {-70.5, 60.5, {30, 200, 30}},
        {-55.5, -120.5, {220, 40, 10}}, {-55.5, 60.5, {10, 40, 230}},   {60.5, 60.5, {10, 40, 230}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(whole.At(c.lat, c.lon), c.rgb) << c.lat << ", " << c.lon;
    }
    // The sectors around the pole take windows around every longitude and bake.
    for (const SectorKey key : {SectorKey{4, 3, 3, 3}, SectorKey{4, 3, 4, 4}, SectorKey{4, 4, 7, 8}}) {
        const PlanetSources sector = sources->ForSector(key, 16);
        SectorTiles tiles;
        SectorLayerSet want{};
        want[SectorLayer::Rgb] = true;
        SectorTileBaker(sector, 16).Bake(key, want, tiles);
        // These sectors touch the pole and reach no further than 76 degrees south: all the cap's green.
        for (size_t i = 0; i < tiles.Pixels[SectorLayer::Rgb].size(); i += 3) {
            ASSERT_GT(tiles.Pixels[SectorLayer::Rgb][i + 1], 150)
                << "sector lod " << key.lod << " texel " << i / 3;
        }
    }
}

TEST(GdalSources, AManifestNamingNoLayerOrNoFileIsRefusedByName) {
    test_support::TempFolder dir{"gdal-manifest"};
    const std::string cases[] = {R"({"colour": ["a.tif"]})", R"({"color": []})", R"({"color": [3]})",
                                 R"([1, 2])", R"({"color": ["missing.tif"]})"};
    for (const std::string& json : cases) {
        WriteManifest(dir.Path().string(), json);
        try {
            GdalSources::Open(SourceID::Earth, dir.Path().string());
            ADD_FAILURE() << json << " was taken";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(dir.Path().string()), std::string::npos) << e.what();
        }
    }
    EXPECT_FALSE(GdalSources::Open(SourceID::Mars, dir.Path().string()));
}

TEST(GdalSources, NeighbouringSectorsShareTheirEdgeTexels) {
    test_support::TempFolder dir{"gdal-seams"};
    testing::WriteSmoothPlanet(dir.Path().string(), 512);
    const auto sources = GdalSources::Open(SourceID::Earth, dir.Path().string());
    ASSERT_TRUE(sources);
    constexpr int SIZE = 16;
    // Left and right neighbours on a face, and a pair across the top edge of face 2 into face 0.
    struct Pair {
        SectorKey a, b;
        bool sideBySide;
    };
    const Pair pairs[] = {{{2, 2, 1, 1}, {2, 2, 2, 1}, true},
                          {{2, 3, 4, 5}, {2, 3, 5, 5}, true},
                          {{1, 2, 0, 2}, {1, 2, 1, 2}, true},
                          {{2, 2, 1, 1}, {2, 2, 1, 2}, false}};
    for (const Pair& pair : pairs) {
        const PlanetSources sa = sources->ForSector(pair.a, SIZE);
        const PlanetSources sb = sources->ForSector(pair.b, SIZE);
        SectorTiles ta;
        SectorTiles tb;
        SectorLayerSet want{};
        want[SectorLayer::Rgb] = true;
        want[SectorLayer::Normal] = true;
        SectorTileBaker(sa, SIZE).Bake(pair.a, want, ta);
        SectorTileBaker(sb, SIZE).Bake(pair.b, want, tb);
        for (const SectorLayer layer : {SectorLayer::Rgb, SectorLayer::Normal}) {
            int worst = 0;
            for (int i = 0; i < SIZE; ++i) {
                for (int k = 0; k < 3; ++k) {
                    // Side by side: a's last column is b's first; one above the other: a's bottom row
                    // (top row first) is b's top row... b lies below a (larger row index).
                    const size_t atA = pair.sideBySide ? (static_cast<size_t>(i) * SIZE + SIZE - 1) * 3 + k
                                                       : ((SIZE - 1) * SIZE + static_cast<size_t>(i)) * 3 + k;
                    const size_t atB = pair.sideBySide ? (static_cast<size_t>(i) * SIZE) * 3 + k
                                                       : static_cast<size_t>(i) * 3 + k;
                    worst = std::max(worst, std::abs(ta.Pixels[layer][atA] - tb.Pixels[layer][atB]));
                }
            }
            EXPECT_LE(worst, 1) << "layer " << static_cast<int>(layer) << " between " << pair.a.lodx << ","
                                << pair.a.lody << " and " << pair.b.lodx << "," << pair.b.lody;
        }
    }
}

// A headers-only bake builds only the ranges of its windows, through rasters kept open from sector to
// sector: it classifies every sector as the full windows do, and refuses to bake one.
TEST(GdalSources, RangesOnlyWindowsClassifyAsTheFullOnesAndCannotBake) {
    test_support::TempFolder dir{"gdal-ranges"};
    const std::array<int, 3> plain = SectorTileBaker::DefaultColorBytes(TileSpec(SourceID::Earth));
    // The default colour west of Greenwich, varied east of it; flat ground north of the equator, hills
    // south of it: some sectors of each kind for each layer.
    GeoTiff color;
    color.width = 360;
    color.height = 180;
    color.bands = 3;
    color.geoTransform = Degrees(-180.0, 90.0, 1.0);
    color.value = [plain](double lon, double lat, int band) {
        return lon < 0.0 ? plain[static_cast<size_t>(band)]
                         : 128.0 + 90.0 * std::sin((lon + 30.0 * band) / 7.0) * std::cos(lat / 9.0);
    };
    WriteGeoTiff(dir.Path().string() + "/color.tif", color);
    GeoTiff dem = color;
    dem.bands = 1;
    dem.type = GDT_Int16;
    dem.value = [](double lon, double lat, int) { return lat > 0.0 ? 0.0 : 2000.0 * std::sin(lon / 13.0); };
    WriteGeoTiff(dir.Path().string() + "/dem.tif", dem);
    WriteManifest(dir.Path().string(), R"({"color": ["color.tif"], "height": ["dem.tif"]})");
    const auto sources = GdalSources::Open(SourceID::Earth, dir.Path().string());
    ASSERT_TRUE(sources);
    constexpr int SIZE = 16;
    RasterHandles handles;
    std::map<SectorDataFlags, int> seen;
    for (int lod = 1; lod <= 2; ++lod) {
        const int n = 1 << lod;
        for (int side = 0; side < 6; ++side) {
            for (int y = 0; y < n; ++y) {
                for (int x = 0; x < n; ++x) {
                    const SectorKey key{side, lod, x, y};
                    const PlanetSources full = sources->ForSector(key, SIZE);
                    const PlanetSources ranges =
                        sources->ForSector(key, SIZE, ImageUse::RangesOnly, &handles);
                    const SectorDataFlags flags = SectorTileBaker(full, SIZE).Classify(key);
                    EXPECT_EQ(SectorTileBaker(ranges, SIZE).Classify(key), flags)
                        << side << " " << lod << " " << x << " " << y;
                    ++seen[flags & (SectorDataFlags::Dif | SectorDataFlags::Nrm)];
                }
            }
        }
    }
    // Plain and varied colour, flat and hilly ground among the sectors.
    EXPECT_GE(seen.size(), 3u);

    const SectorKey key{2, 1, 0, 0};
    const PlanetSources ranges = sources->ForSector(key, SIZE, ImageUse::RangesOnly, &handles);
    SectorTiles tiles;
    SectorLayerSet want{};
    want[SectorLayer::Rgb] = true;
    EXPECT_THROW(SectorTileBaker(ranges, SIZE).Bake(key, want, tiles), std::logic_error);
}

}  // namespace
}  // namespace planet
