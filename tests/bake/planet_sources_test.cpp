#include "planet-tiles/bake/planet_sources.h"

#include "synthetic_planet.h"

#include "platform/io/png_file.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace planet {
namespace {

constexpr int W = 360;
constexpr int H = 180;

void WriteGrey(const std::string& path, uint8_t (*value)(int x, int y)) {
    std::vector<uint8_t> pixels;
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            const uint8_t v = value(x, y);
            pixels.insert(pixels.end(), {v, v, v});
        }
    }
    platform::WritePng(path, W, H, 3, pixels, platform::RowOrder::TopDown);
}

uint8_t Red(const EquirectImage& image, int x, int y) {
    return image
        .Pixels()[(static_cast<size_t>(y) * static_cast<size_t>(image.Width()) + static_cast<size_t>(x)) * 3];
}

TEST(PlanetSources, TheMoonsCapsComeFromItsPolarMapAtTheColoursBrightness) {
    const test_support::TempFolder folder("planet-sources");
    // The main colour is a flat 120 everywhere; the polar map has stripes of 50 and 150 (mean 100) that
    // show where it is used, and scaled by 1.2 to the colour's mean they read 60 and 180.
    WriteGrey(folder / "lunar_surface.png", [](int, int) { return uint8_t{120}; });
    WriteGrey(folder / "lunar_bumpmap.png", [](int, int) { return uint8_t{128}; });
    WriteGrey(folder / "moon-clementine.png",
              [](int x, int) { return (x / 20) % 2 == 0 ? uint8_t{50} : uint8_t{150}; });
    const PlanetSources sources = PlanetSources::Load(SourceID::Moon, folder.Path().string());
    const EquirectImage& color = sources.color;
    ASSERT_EQ(color.Width(), W);
    struct Case {
        double lat;
        int dark;
        int bright;
    };
    const Case cases[] = {
        {30.0, 120, 120}, {-55.0, 120, 120}, {80.0, 60, 180}, {-80.0, 60, 180}, {89.5, 60, 180},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lat);
        const int row = static_cast<int>(90.0 - c.lat);
        EXPECT_NEAR(Red(color, 10, row), c.dark, 2);
        EXPECT_NEAR(Red(color, 30, row), c.bright, 2);
    }
    // Half way through the fade the two are mixed half and half.
    const int middle = static_cast<int>(90.0 - (TileSpec(SourceID::Moon).PolarColorFrom + 3.0));
    EXPECT_NEAR(Red(color, 10, middle), 90, 8);
    EXPECT_NEAR(Red(color, 30, middle), 150, 8);
}

// The Earth's sharpest colour image paints its lakes as light-blue specks: loaded with the sea polygons, its
// specks on land take the land's colour, while one in the sea stays; the other sharper image (which paints
// no water) keeps its specks.
TEST(PlanetSources, TheSharpestEarthColoursLakeSpecksOnLandArePaintedOver) {
    for (const char* stem : {"earth-colors-high", "earth-geomap"}) {
        SCOPED_TRACE(stem);
        const test_support::TempFolder folder("planet-sources");
        testing::SourceFunctions f = testing::SmoothPlanet();
        testing::WriteEarthSources(testing::MakeRasters(f, W, H), folder.Path().string());
        // Green land, a speck at 30 N 40 E (land) and one at 30 N 120 W (sea west of 60 W).
        std::vector<uint8_t> sharp;
        for (int y = 0; y < H; ++y) {
            for (int x = 0; x < W; ++x) {
                const bool speck = y == 60 && (x == 220 || x == 60);
                sharp.insert(sharp.end(), speck ? std::initializer_list<uint8_t>{120, 165, 205}
                                                : std::initializer_list<uint8_t>{90, 120, 50});
            }
        }
        platform::WritePng(folder / (std::string(stem) + ".png"), W, H, 3, sharp,
                           platform::RowOrder::TopDown);
        std::ofstream(folder / "earth-seas-10m.json")
            << R"({"type": "Polygon", "coordinates": [[[-180, -85], [-60, -85], [-60, 85], [-180, 85], [-180, -85]]]})";
        const PlanetSources sources = PlanetSources::Load(SourceID::Earth, folder.Path().string());
        const bool paints = std::string(stem) == "earth-colors-high";
        EXPECT_EQ(Red(sources.color, 220, 60), paints ? 90 : 120);
        EXPECT_EQ(Red(sources.color, 60, 60), 120);
        EXPECT_EQ(Red(sources.color, 221, 60), 90);
    }
}

}  // namespace
}  // namespace planet
