// planet-tiles picture: the planet menu's globe pictures, judged on a planet of four coloured quadrants.

#include "bake/synthetic_planet.h"
#include "e2e/e2e_support.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>

namespace planet {
namespace {

namespace fs = std::filesystem;

TEST(PlanetPicture, TheGlobeFacesTheViewWithEastOnTheRightOnATransparentSquare) {
    const test_support::TempFolder folder("planet-picture");
    const fs::path& dir = folder.Path();
    testing::SourceFunctions f = testing::SmoothPlanet();
    f.color = [](double lat, double lon) -> std::array<uint8_t, 3> {
        if (lat >= 0) {
            return lon < 0 ? std::array<uint8_t, 3>{40, 80, 210} : std::array<uint8_t, 3>{50, 170, 60};
        }
        return {200, 50, 40};
    };
    testing::WriteEarthSources(testing::MakeRasters(f, 256, 128), dir.string());
    std::string out;
    // Seen from 20 N 30 E: the centre lies in the green north-east, 60 degrees further west the blue
    // north-west.
    ASSERT_EQ(e2e_testing::RunCommand(e2e_testing::PLANET_TILES + " picture --planet earth --sources " +
                                          dir.string() + " --out " + (dir / "Earth.png").string() +
                                          " --size 128 --lat 20 --lon 30",
                                      &out),
              0)
        << out;
    const platform::PngImage image = platform::ReadPng((dir / "Earth.png").string());
    ASSERT_EQ(image.Width, 128);
    ASSERT_EQ(image.Channels, 4);
    auto alpha = [&](int x, int y) { return image.Pixels[(static_cast<size_t>(y) * 128 + x) * 4 + 3]; };
    EXPECT_EQ(alpha(0, 0), 0);
    EXPECT_EQ(alpha(127, 127), 0);
    EXPECT_EQ(alpha(64, 64), 255);
    const double green = e2e_testing::Rgb{50, 170, 60}.Hue();
    const double blue = e2e_testing::Rgb{40, 80, 210}.Hue();
    EXPECT_LT(e2e_testing::HueDistance(e2e_testing::MeanColor(image, 64, 60, 2).Hue(), green), 15.0);
    // x = -0.87 of the disc radius is 60 degrees west of the centre's meridian.
    EXPECT_LT(e2e_testing::HueDistance(e2e_testing::MeanColor(image, 9, 60, 1).Hue(), blue), 15.0);
    // Below the equator, the south is red.
    EXPECT_LT(e2e_testing::HueDistance(e2e_testing::MeanColor(image, 64, 110, 2).Hue(), 0.0), 20.0);
}

TEST(PlanetPicture, MissingSourcesAndBadOptionsAreRefused) {
    const test_support::TempFolder folder("planet-picture-bad");
    const fs::path& dir = folder.Path();
    std::string out;
    EXPECT_EQ(
        e2e_testing::RunCommand(e2e_testing::PLANET_TILES + " picture --planet venus --out x.png", &out), 2);
    EXPECT_EQ(e2e_testing::RunCommand(e2e_testing::PLANET_TILES + " picture --planet moon --sources " +
                                          dir.string() + " --out " + (dir / "Moon.png").string(),
                                      &out),
              1);
    EXPECT_NE(out.find("scripts/fetch-imagery"), std::string::npos) << out;
}

}  // namespace
}  // namespace planet
