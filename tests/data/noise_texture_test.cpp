/*
 * Checks the noise texture builder by filling a pixel vector in each in-process test and comparing
 * it with reference values, the channel formula, a second fill, value ranges and its own wrapped
 * edges. Pixels are read as row-major, with x running fastest. The last two tests run the
 * planet-tiles binary through the shell and are skipped when it has not been built. One decodes
 * the PNG it writes and compares sampled rows with a fresh in-process build, the other checks the
 * exit code for bad arguments.
 */
#include "data/noise_texture.h"

#include "data/x_noise.h"
#include "platform/io/png_file.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using planet::NOISE_TEXTURE_SIZE;
using platform::Color;

namespace {

// Expected pixels were produced outside this repository by the same independent float transcription of the
// public-domain simplex noise reference that produced the values in x_noise_test.cpp, with the texture
// formula written from its description.
struct PixelCase {
    int x, y;
    float r, g, b;
};
// The four corners lie on both sides of the wrap. Pixels (1, 0) and (0, 1) expose swapped axes,
// since their reds are 0.432 and 0.526.
const PixelCase PIXELS[] = {
    {0, 0, 0.36084875f, 0.4451167f, 0.4427745f},      {1, 0, 0.4322951f, 0.43959373f, 0.4412791f},
    {0, 1, 0.5264533f, 0.44814008f, 0.436755f},       {255, 0, 0.51031065f, 0.45262808f, 0.446787f},
    {0, 255, 0.5590539f, 0.44338858f, 0.45038596f},   {255, 255, 0.63097847f, 0.44068125f, 0.4501942f},
    {100, 37, 0.37218165f, 0.45222437f, 0.52440226f}, {17, 200, 0.4703531f, 0.71832514f, 0.68386406f},
    {128, 128, 0.6417126f, 0.41955328f, 0.535539f},
};

// Neighbouring floats just above 0.5 are about 6e-8 apart, so this allows some thirty rounding
// steps.
constexpr float TOLERANCE = 2e-6f;

// There is no bounds check, so x and y must be in range and the vector full. For (100, 37) the
// index is 37 * 256 + 100 = 9572.
const Color& At(const std::vector<Color>& pixels, int x, int y) {
    return pixels[static_cast<size_t>(y) * NOISE_TEXTURE_SIZE + static_cast<size_t>(x)];
}

// Alpha is left out. Between (0, 0) and (255, 0) in the table above, red differs most, so the
// result is about 0.149.
float MaxDifference(const Color& a, const Color& b) {
    return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
}

}  // namespace

TEST(NoiseTexture, PixelsMatchReference) {
    std::vector<Color> pixels;
    planet::BuildNoiseTexturePixels(pixels);
    ASSERT_EQ(pixels.size(), 256u * 256u);
    for (const PixelCase& c : PIXELS) {
        SCOPED_TRACE(testing::Message() << "pixel " << c.x << ", " << c.y);
        const Color& p = At(pixels, c.x, c.y);
        EXPECT_NEAR(p.r, c.r, TOLERANCE);
        EXPECT_NEAR(p.g, c.g, TOLERANCE);
        EXPECT_NEAR(p.b, c.b, TOLERANCE);
        EXPECT_EQ(p.a, 1.0f);
    }
}

TEST(NoiseTexture, OriginPixelFollowsTheChannelFormula) {
    std::vector<Color> pixels;
    planet::BuildNoiseTexturePixels(pixels);
    const float n6 = planet::XNoise::SeamlessNoise(0.0f, 0.0f, 6.0f, 6.0f, 0.0f);
    const float n16 = planet::XNoise::SeamlessNoise(0.0f, 0.0f, 16.0f, 16.0f, 0.0f);
    EXPECT_NEAR(pixels[0].g, 0.5f + 0.5f * n16, TOLERANCE);
    // With the table's origin pixel, green 0.4451 gives n16 of about -0.110, and blue 0.4428 then
    // gives n6 of about -0.119.
    EXPECT_NEAR(pixels[0].b, 0.5f + 0.25f * (n6 + n16), TOLERANCE);
}

TEST(NoiseTexture, IsDeterministicAndRefillsAReusedBuffer) {
    std::vector<Color> first;
    planet::BuildNoiseTexturePixels(first);
    // Larger than the 65536 pixels needed and filled with an out-of-range value, so a builder that
    // appends, or leaves the 4464 surplus entries, fails the comparison.
    std::vector<Color> reused(70000, Color(9.0f, 9.0f, 9.0f, 9.0f));
    planet::BuildNoiseTexturePixels(reused);
    EXPECT_EQ(reused, first);
}

TEST(NoiseTexture, ChannelsKeepTheirRanges) {
    std::vector<Color> pixels;
    planet::BuildNoiseTexturePixels(pixels);
    float minG = 1.0f, maxG = 0.0f;
    for (const Color& p : pixels) {
        ASSERT_GE(p.r, 0.0f);
        ASSERT_LE(p.r, 1.0f);
        ASSERT_EQ(p.a, 1.0f);
        minG = std::min(minG, p.g);
        maxG = std::max(maxG, p.g);
    }
    // Not a constant channel: the noise spans a good part of the range.
    EXPECT_LT(minG, 0.3f);
    EXPECT_GT(maxG, 0.7f);
}

TEST(NoiseTexture, TilesWithoutSeams) {
    std::vector<Color> pixels;
    planet::BuildNoiseTexturePixels(pixels);
    const int last = NOISE_TEXTURE_SIZE - 1;
    float interior = 0.0f;
    float acrossColumns = 0.0f;
    float acrossRows = 0.0f;
    for (int i = 0; i < NOISE_TEXTURE_SIZE; i++) {
        // Stops one short so that j + 1 stays inside the texture; the wrapping pair is measured
        // separately below.
        for (int j = 0; j < last; j++) {
            interior = std::max(interior, MaxDifference(At(pixels, j, i), At(pixels, j + 1, i)));
            interior = std::max(interior, MaxDifference(At(pixels, i, j), At(pixels, i, j + 1)));
        }
        acrossColumns = std::max(acrossColumns, MaxDifference(At(pixels, last, i), At(pixels, 0, i)));
        acrossRows = std::max(acrossRows, MaxDifference(At(pixels, i, last), At(pixels, i, 0)));
    }
    // The wrap is one more neighbour step: no larger than the steepest step inside the texture.
    EXPECT_LE(acrossColumns, interior);
    EXPECT_LE(acrossRows, interior);
    // A last column that merely copied the first would give zero and still pass the upper limit
    // above.
    EXPECT_GT(acrossColumns, 0.0f);
}

TEST(NoiseTexture, CommandWritesTheTextureBottomRowLast) {
    const std::string tool = std::string(PLANET_BINARY_DIR) + "/planet-tiles";
    if (!std::filesystem::exists(tool)) {
        GTEST_SKIP() << "planet-tiles is not built";
    }
    const test_support::TempFolder folder("noise-texture");
    const std::string out = folder / "noise.png";
    ASSERT_EQ(std::system((tool + " noise-texture " + out + " > /dev/null").c_str()), 0);
    const platform::PngImage image = platform::ReadPng(out);
    ASSERT_EQ(image.Width, NOISE_TEXTURE_SIZE);
    ASSERT_EQ(image.Height, NOISE_TEXTURE_SIZE);
    ASSERT_EQ(image.Channels, 4);

    std::vector<Color> pixels;
    planet::BuildNoiseTexturePixels(pixels);
    // Texture row y is image row 255 - y, counted from the top, quantised as the texture stores it.
    for (int y : {0, 1, 128, NOISE_TEXTURE_SIZE - 1}) {
        // Row y = 0 is therefore looked up in image row 255, the last one in the file.
        const size_t imageRow = static_cast<size_t>(NOISE_TEXTURE_SIZE - 1 - y);
        for (int x = 0; x < NOISE_TEXTURE_SIZE; x++) {
            const platform::Color32 expected(At(pixels, x, y));
            // Four bytes per pixel, which the channel check above guarantees before this indexing.
            const uint8_t* got = &image.Pixels[(imageRow * NOISE_TEXTURE_SIZE + static_cast<size_t>(x)) * 4];
            ASSERT_EQ(platform::Color32(got[0], got[1], got[2], got[3]), expected)
                << "pixel " << x << ", " << y;
        }
    }
}

TEST(NoiseTexture, CommandRejectsBadUsage) {
    const std::string tool = std::string(PLANET_BINARY_DIR) + "/planet-tiles";
    if (!std::filesystem::exists(tool)) {
        GTEST_SKIP() << "planet-tiles is not built";
    }
    // No path, one path too many, and an option where the path belongs.
    for (const char* args : {"", " a.png b.png", " --size"}) {
        const int status = std::system((tool + " noise-texture" + args + " 2> /dev/null").c_str());
        // The value from system is a wait status, and its exit code is meaningful only after a
        // normal exit.
        ASSERT_TRUE(WIFEXITED(status)) << args;
        EXPECT_EQ(WEXITSTATUS(status), 2) << args;
    }
}
