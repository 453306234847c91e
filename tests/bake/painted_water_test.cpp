#include "planet-tiles/bake/painted_water.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <cstdlib>

namespace planet {
namespace {

// One pixel a degree, column 0 at longitude -180, row 0 at latitude +90.
constexpr int W = 360;
constexpr int H = 180;
using Rgb = std::array<int, 3>;
constexpr Rgb LAND = {90, 120, 50};
constexpr Rgb PAINT = {120, 165, 205};  // the image's flat light blue
constexpr Rgb RIVER = {130, 140, 150};  // and its grey-blue rivers

struct Picture {
    RawImage image{W, H, 3, std::vector<uint8_t>(static_cast<size_t>(W* H * 3))};
    void Set(int x, int y, Rgb c) {
        for (size_t k = 0; k < 3; ++k) {
            image.pixels[(static_cast<size_t>(y) * W + static_cast<size_t>(x)) * 3 + k] =
                static_cast<uint8_t>(c[k]);
        }
    }
    Rgb Get(int x, int y) const {
        Rgb c{};
        for (size_t k = 0; k < 3; ++k) {
            c[k] = image.pixels[(static_cast<size_t>(y) * W + static_cast<size_t>(x)) * 3 + k];
        }
        return c;
    }
};

bool Bluish(Rgb c) {
    return 2 * c[2] - c[0] - c[1] > 0;
}

// Textured green land, with the sea west of 60 W (a sea polygon), painted with the image's light blue in
// single-pixel specks and a river across the land, a lake of 30 x 30 pixels on land, and the same blue in the
// sea up to its coast.
TEST(PaintedWater, SpecksAndRiversOnLandTakeTheLandsColourAndWaterElseStays) {
    Picture picture;
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            const int grain = static_cast<int>((x * 7 + y * 13) % 9) - 4;
            picture.Set(x, y, {LAND[0] + grain, LAND[1] + grain, LAND[2] + grain});
        }
    }
    const Picture texture = picture;
    for (int y = 20; y < 160; y += 6) {
        for (int x = 140; x < 340; x += 9) {
            picture.Set(x, y, PAINT);
        }
    }
    for (int x = 150; x < 330; ++x) {
        picture.Set(x, 97, RIVER);
    }
    for (int y = 40; y < 70; ++y) {
        for (int x = 250; x < 280; ++x) {
            picture.Set(x, y, PAINT);
        }
    }
    for (int y = 20; y < 160; ++y) {
        for (int x = 20; x < 120; ++x) {
            picture.Set(x, y, PAINT);
        }
    }
    const Picture before = picture;
    const nlohmann::json sea = {
        {"type", "Polygon"},
        {"coordinates", {{{-180, -85}, {-60, -85}, {-60, 85}, {-180, 85}, {-180, -85}}}}};
    const LandMask land = LandMask::FromGeoJson(sea, LandMask::Encloses::Water);
    EXPECT_GT(PaintedWater::PaintOver(picture.image, ImageExtent{}, land), 0u);

    int specks = 0;
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            const bool inLake = x >= 250 && x < 280 && y >= 40 && y < 70;
            const bool lakeCore = x >= 250 + PaintedWater::PAINT_RADIUS &&
                                  x < 280 - PaintedWater::PAINT_RADIUS &&
                                  y >= 40 + PaintedWater::PAINT_RADIUS && y < 70 - PaintedWater::PAINT_RADIUS;
            const Rgb got = picture.Get(x, y);
            if (x < 120) {
                // West of the coast the sea stays, to its last pixel.
                ASSERT_EQ(got, before.Get(x, y)) << x << "," << y;
            } else if (lakeCore) {
                // A lake wider than the painting reach keeps its middle.
                ASSERT_EQ(got, PAINT) << x << "," << y;
            } else if (!inLake) {
                if (before.Get(x, y) == texture.Get(x, y)) {
                    // Land that was not painted is not touched.
                    ASSERT_EQ(got, before.Get(x, y)) << x << "," << y;
                } else {
                    specks += Bluish(got) ? 1 : 0;
                    for (size_t k = 0; k < 3; ++k) {
                        EXPECT_NEAR(got[k], LAND[k], 5) << x << "," << y;
                    }
                }
            }
        }
    }
    EXPECT_EQ(specks, 0);
}

TEST(PaintedWater, NoPolygonsPaintNothing) {
    Picture picture;
    for (int x = 0; x < W; ++x) {
        picture.Set(x, 90, PAINT);
    }
    const RawImage before = picture.image;
    EXPECT_EQ(PaintedWater::PaintOver(picture.image, ImageExtent{}, LandMask()), 0u);
    EXPECT_EQ(picture.image.pixels, before.pixels);
}

}  // namespace
}  // namespace planet
