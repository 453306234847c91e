/*
 * Checks the image class that the bake samples by latitude and longitude. The first tests compare
 * Sample and LocalContrast with the bounds from RangeOver and look at both sides of the date line,
 * using generated pixels. The file tests write small PNG and JPEG files to a temporary folder and
 * load them with different channel choices, or expect an error. The last one runs Deblock on a
 * stepped ramp with one strong edge.
 */
#include "planet-tiles/bake/equirect_image.h"

#include "planet-tiles/bake/jpeg_encoder.h"
#include "platform/core/errors.h"
#include "platform/io/png_file.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <numbers>
#include <random>

namespace planet {
namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> Noise(int w, int h, int c, uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<uint8_t> out(static_cast<size_t>(w * h * c));
    for (uint8_t& v : out) {
        v = static_cast<uint8_t>(random() % 256);
    }
    return out;
}

// Whatever point of a box and footprint up to the bound: Sample and LocalContrast stay within the range
// that RangeOver reports for the box, on a noisy image (the worst case) and near the poles and the seam.
TEST(EquirectImage, RangeOverBoundsEverySampleInTheBox) {
    // Mostly a constant, with a few bright pixels, so a loose bound would show.
    std::vector<uint8_t> pixels(200 * 100 * 3, 90);
    std::mt19937 random(3);
    for (int i = 0; i < 60; ++i) {
        pixels[(random() % (200 * 100)) * 3 + random() % 3] = 250;
    }
    const EquirectImage image(200, 100, 3, pixels);
    // How this distribution turns generator output into numbers is left to the standard library,
    // so the boxes can differ between platforms even with a fixed seed.
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    int narrowed = 0;
    for (int box = 0; box < 300; ++box) {
        LatLonBox b;
        const double lat = (unit(random) - 0.5) * std::numbers::pi * 0.98;
        const double lon = (unit(random) - 0.5) * 2 * std::numbers::pi;
        const double size = 0.01 + 0.2 * unit(random);
        // Latitude is clamped at the poles, but longitude may run past plus or minus pi, so some
        // boxes can lie across the seam.
        b.latLo = std::max(lat - size, -0.5 * std::numbers::pi);
        b.latHi = std::min(lat + size, 0.5 * std::numbers::pi);
        b.lonLo = lon - size;
        b.lonHi = lon + size;
        const double sigmaMax = 0.001 + 0.05 * unit(random);
        float lo[3];
        float hi[3];
        image.RangeOver(b, sigmaMax, lo, hi);
        // Bounds that always spanned the full range would pass the checks below; counting the
        // narrow ones catches that.
        narrowed += hi[0] - lo[0] < 0.5f ? 1 : 0;
        for (int i = 0; i < 50; ++i) {
            const double la = b.latLo + (b.latHi - b.latLo) * unit(random);
            const double lo2 = b.lonLo + (b.lonHi - b.lonLo) * unit(random);
            float v[3];
            float c[3];
            // The footprint is drawn from zero up to sigmaMax, because one call to RangeOver has
            // to hold for all of them.
            image.Sample(la, lo2, sigmaMax * unit(random), v);
            image.LocalContrast(la, lo2, c);
            for (int k = 0; k < 3; ++k) {
                ASSERT_GE(v[k], lo[k] - 1e-5f) << box << " " << i;
                ASSERT_LE(v[k], hi[k] + 1e-5f) << box << " " << i;
                // Contrast is held to half the range: between 90 and 250 it may be at most 80.
                ASSERT_LE(c[k], 0.5f * (hi[k] - lo[k]) + 1e-5f) << box << " " << i;
            }
        }
    }
    EXPECT_GT(narrowed, 30);  // the bound is not everything everywhere
}

TEST(EquirectImage, SamplesWrapAcrossTheDateLine) {
    const EquirectImage image(64, 32, 1, Noise(64, 32, 1, 5));
    float west[1];
    float east[1];
    for (double lat : {-1.2, 0.0, 0.7}) {
        // The two points are 2e-9 radians apart across the seam. The image is noise, so its edge
        // columns are unrelated and the samples agree only if the filter wraps.
        image.Sample(lat, std::numbers::pi - 1e-9, 0.001, east);
        image.Sample(lat, -std::numbers::pi + 1e-9, 0.001, west);
        EXPECT_NEAR(east[0], west[0], 1e-4) << lat;
    }
}

class EquirectFiles : public ::testing::Test {
protected:
    test_support::TempFolder folder{"equirect"};
    const fs::path& dir = folder.Path();
};

TEST_F(EquirectFiles, LoadsPngAndJpegAndKeepsTheAskedChannels) {
    // Grey 200 with alpha 128: coverage is grey times alpha.
    std::vector<uint8_t> rgba;
    for (int i = 0; i < 8 * 4; ++i) {
        rgba.insert(rgba.end(), {200, 200, 200, 128});
    }
    platform::WritePng((dir / "c.png").string(), 8, 4, 4, rgba, platform::RowOrder::TopDown);
    const EquirectImage coverage = EquirectImage::Load((dir / "c.png").string(), SourceChannels::Coverage);
    EXPECT_EQ(coverage.Width(), 8);
    EXPECT_EQ(coverage.Channels(), 1);
    // 200 * 128 / 255 is 100.4, stored as 100. Luminance leaves alpha out and stays at 200.
    EXPECT_EQ(coverage.Pixels()[0], 100);
    EXPECT_EQ(EquirectImage::Load((dir / "c.png").string(), SourceChannels::Luminance).Pixels()[0], 200);
    EXPECT_EQ(EquirectImage::Load((dir / "c.png").string(), SourceChannels::Rgb).Channels(), 3);

    std::vector<uint8_t> grey(16 * 8, 77);
    std::vector<uint8_t> jpeg;
    JpegEncoder().Encode(grey.data(), 16, 8, 1, 95, false, jpeg);
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before Load opens it.
    std::ofstream((dir / "g.jpg").string(), std::ios::binary)
        .write(reinterpret_cast<const char*>(jpeg.data()), static_cast<std::streamsize>(jpeg.size()));
    const EquirectImage fromJpeg = EquirectImage::Load((dir / "g.jpg").string(), SourceChannels::Rgb);
    EXPECT_EQ(fromJpeg.Width(), 16);
    EXPECT_EQ(fromJpeg.Height(), 8);
    // JPEG is lossy, so a flat grey of 77 may come back slightly changed.
    EXPECT_NEAR(fromJpeg.Pixels()[5], 77, 2);
}

TEST_F(EquirectFiles, BadFilesAreReportedWithTheirName) {
    EXPECT_THROW(EquirectImage::Load((dir / "none.jpg").string(), SourceChannels::Rgb),
                 platform::StorageError);
    std::ofstream((dir / "text.jpg").string()) << "not an image";
    // EXPECT_THROW would check only the type; catching by hand lets the test look for the file
    // name in the message.
    try {
        EquirectImage::Load((dir / "text.jpg").string(), SourceChannels::Rgb);
        ADD_FAILURE();
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("text.jpg"), std::string::npos) << e.what();
    }
    // A JPEG header cut short.
    std::vector<uint8_t> grey(16 * 8, 77);
    std::vector<uint8_t> jpeg;
    JpegEncoder().Encode(grey.data(), 16, 8, 1, 95, false, jpeg);
    std::ofstream((dir / "cut.jpg").string(), std::ios::binary)
        .write(reinterpret_cast<const char*>(jpeg.data()), 40);
    EXPECT_THROW(EquirectImage::Load((dir / "cut.jpg").string(), SourceChannels::Rgb), std::runtime_error);
    // An image of 4 by 2 pixels with three channels needs 24 bytes, and 5 are given.
    EXPECT_THROW(EquirectImage(4, 2, 3, std::vector<uint8_t>(5)), std::invalid_argument);
}

// A smooth ramp stored as flat 8x8 blocks (what a coarse JPEG makes of it) with one real edge: the block
// steps become ramps, the edge stays.
TEST(EquirectImage, DeblockingSmoothsBlockStepsAndKeepsEdges) {
    const int w = 64;
    const int h = 16;
    std::vector<uint8_t> pixels(static_cast<size_t>(w * h));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const int block = x / 8;
            // Blocks 0 to 4 hold 60, 70, 80, 90 and 100, and from x = 40 on the value is 200. The
            // steps of 10 are to be smoothed, the jump of 100 kept.
            pixels[static_cast<size_t>(y * w + x)] = static_cast<uint8_t>(block < 5 ? 60 + 10 * block : 200);
        }
    }
    std::vector<uint8_t> out = pixels;
    EquirectImage::Deblock(w, h, 1, out);
    auto at = [&](int x, int y) { return static_cast<int>(out[static_cast<size_t>(y * w + x)]); };
    for (int y = 0; y < h; ++y) {
        // Spread over 8 pixels, a step of 10 is 1.25 a pixel, so whole values need not differ by
        // more than 2. The loop stops short of the edge at x = 40.
        for (int x = 1; x < 36; ++x) {
            // A ramp of 10 per 8 pixels: no step left above 2.
            EXPECT_LE(std::abs(at(x, y) - at(x - 1, y)), 2) << x << "," << y;
        }
        EXPECT_EQ(at(39, y), 100);  // the edge from 100 to 200 is content
        EXPECT_EQ(at(40, y), 200);
    }
}

}  // namespace
}  // namespace planet
