#include "planet-tiles/bake/equirect_image.h"

#include "planet-tiles/bake/jpeg_encoder.h"
#include "platform/core/errors.h"
#include "platform/io/png_file.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <random>
#include <thread>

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

// A footprint located once reads any image of the same shape exactly as that image's own Sample and
// LocalContrast would: at the seam, in the polar caps (many taps), below and above the source's
// resolution, with the bicubic stencil prepared or not.
TEST(EquirectImage, AFootprintReadsEveryImageOfItsShapeAsThatImagesOwnSample) {
    const EquirectImage a(64, 32, 3, Noise(64, 32, 3, 11));
    const EquirectImage b(64, 32, 1, Noise(64, 32, 1, 12));
    const EquirectImage c(64, 32, 3, Noise(64, 32, 3, 13));
    ASSERT_TRUE(a.SameShape(b));
    const ImageExtent half{-std::numbers::pi, 0.5 * std::numbers::pi, std::numbers::pi, std::numbers::pi};
    EXPECT_FALSE(a.SameShape(EquirectImage(64, 32, 3, Noise(64, 32, 3, 14), half)));
    EXPECT_FALSE(a.SameShape(EquirectImage(32, 32, 3, Noise(32, 32, 3, 15))));
    auto bits = [](float v) { return std::bit_cast<uint32_t>(v); };
    for (const double lat : {0.3, -1.1, 1.5, -1.56}) {
        for (const double lon : {0.2, std::numbers::pi - 1e-3, -std::numbers::pi + 1e-4}) {
            for (const double sigma : {0.002, 0.02, 0.2}) {
                for (const Interpolation prepare : {Interpolation::Linear, Interpolation::Cubic}) {
                    EquirectImage::Footprint at;
                    a.Locate(lat, lon, std::cos(lat), sigma, at, prepare);
                    for (const EquirectImage* image : {&b, &c}) {
                        for (const Interpolation how : {Interpolation::Linear, Interpolation::Cubic}) {
                            float sample[3];
                            float own[3];
                            float contrast[3];
                            float ownContrast[3];
                            EXPECT_EQ(image->Sample(at, sample, how),
                                      image->Sample(lat, lon, sigma, own, how));
                            image->LocalContrast(at, contrast, how);
                            image->LocalContrast(lat, lon, ownContrast, how);
                            for (int k = 0; k < image->Channels(); ++k) {
                                SCOPED_TRACE(testing::Message() << lat << " " << lon << " " << sigma << " "
                                                                << static_cast<int>(prepare) << " "
                                                                << static_cast<int>(how) << " " << k);
                                EXPECT_EQ(bits(sample[k]), bits(own[k]));
                                EXPECT_EQ(bits(contrast[k]), bits(ownContrast[k]));
                            }
                        }
                    }
                }
            }
        }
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

// Texture whose slopes are steeper than a block's step, the whole of each 8x8 block offset by a few levels
// (a coarsely quantised block mean): per block edge, the mean jump across it beyond the slopes either side.
double MeanBlockStep(const std::vector<uint8_t>& px, int w, int h, int c, int phase) {
    auto at = [&](int x, int y, int k) {
        return static_cast<double>(px[static_cast<size_t>((y * w + x) * c + k)]);
    };
    double sum = 0.0;
    int edges = 0;
    for (int k = 0; k < c; ++k) {
        for (int by = 0; by + 8 <= h; by += 8) {
            for (int x = 8 + phase; x + 2 <= w; x += 8) {
                double jump = 0.0;
                for (int y = by; y < by + 8; ++y) {
                    jump += (at(x, y, k) - at(x - 1, y, k)) -
                            0.5 * ((at(x - 1, y, k) - at(x - 2, y, k)) + (at(x + 1, y, k) - at(x, y, k)));
                }
                sum += std::abs(jump / 8.0);
                ++edges;
            }
        }
        for (int bx = 0; bx + 8 <= w; bx += 8) {
            for (int y = 8 + phase; y + 2 <= h; y += 8) {
                double jump = 0.0;
                for (int x = bx; x < bx + 8; ++x) {
                    jump += (at(x, y, k) - at(x, y - 1, k)) -
                            0.5 * ((at(x, y - 1, k) - at(x, y - 2, k)) + (at(x, y + 1, k) - at(x, y, k)));
                }
                sum += std::abs(jump / 8.0);
                ++edges;
            }
        }
    }
    return sum / edges;
}

TEST(EquirectImage, DeblockingLevelsOffsetBlocksInTextureAndLeavesTheTexture) {
    for (const int c : {1, 3}) {
        const int w = 96;
        const int h = 80;
        std::mt19937 random(static_cast<uint32_t>(c));
        std::vector<uint8_t> texture(static_cast<size_t>(w * h * c));
        std::vector<uint8_t> blocky(texture.size());
        std::vector<int> offsets(static_cast<size_t>((w / 8) * (h / 8) * c));
        for (int& o : offsets) {
            o = static_cast<int>(random() % 13) - 6;
        }
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                for (int k = 0; k < c; ++k) {
                    const double v = 120.0 + 14.0 * std::sin(0.55 * x + 0.2 * y + k) +
                                     10.0 * std::sin(0.35 * y - 0.25 * x + 1.0 + 2.0 * k);
                    const size_t i = static_cast<size_t>((y * w + x) * c + k);
                    texture[i] = static_cast<uint8_t>(std::lround(v));
                    blocky[i] = static_cast<uint8_t>(
                        std::lround(v + offsets[static_cast<size_t>(((y / 8) * (w / 8) + x / 8) * c + k)]));
                }
            }
        }
        // Block edges carry the offsets; mid-block lines (phase 4) only the texture.
        const double own = MeanBlockStep(texture, w, h, c, 0);
        const double offset = MeanBlockStep(blocky, w, h, c, 0);
        ASSERT_GT(offset, own + 2.0) << c;
        std::vector<uint8_t> deblocked = blocky;
        EquirectImage::Deblock(w, h, c, deblocked);
        // At most a quarter of the offsets' steps is left.
        EXPECT_LT(MeanBlockStep(deblocked, w, h, c, 0), own + 0.25 * (offset - own)) << c;
        EXPECT_LT(MeanBlockStep(deblocked, w, h, c, 4), MeanBlockStep(texture, w, h, c, 4) + 0.3) << c;

        // The same texture without offsets barely moves.
        std::vector<uint8_t> plain = texture;
        EquirectImage::Deblock(w, h, c, plain);
        double moved = 0.0;
        for (size_t i = 0; i < plain.size(); ++i) {
            moved += std::abs(plain[i] - texture[i]);
        }
        EXPECT_LT(moved / static_cast<double>(plain.size()), 0.3) << c;
    }
}

// A step larger than compression makes, along a block edge in texture, is content.
TEST(EquirectImage, DeblockingKeepsAContentStepAlongABlockEdge) {
    const int w = 64;
    const int h = 32;
    std::vector<uint8_t> pixels(static_cast<size_t>(w * h));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const double texture = 8.0 * std::sin(0.7 * x + 0.4 * y);
            pixels[static_cast<size_t>(y * w + x)] =
                static_cast<uint8_t>(std::lround((x < 32 ? 80.0 : 140.0) + texture));
        }
    }
    std::vector<uint8_t> out = pixels;
    EquirectImage::Deblock(w, h, 1, out);
    for (int y = 0; y < h; ++y) {
        for (int x = 24; x < 40; ++x) {
            EXPECT_EQ(out[static_cast<size_t>(y * w + x)], pixels[static_cast<size_t>(y * w + x)])
                << x << "," << y;
        }
    }
}

// The contrast at a pixel's centre is half the spread of its 3x3 neighbourhood, columns wrapping across the
// date line and rows clamped at the poles, for every channel; images as small as one pixel included.
TEST(EquirectImage, ContrastIsTheSpreadOfEachPixelsNeighbourhood) {
    struct Case {
        int w, h, c;
    };
    for (const Case& k : {Case{1, 1, 1}, Case{2, 1, 3}, Case{3, 2, 1}, Case{17, 9, 3}, Case{40, 20, 1}}) {
        const std::vector<uint8_t> pixels = Noise(k.w, k.h, k.c, static_cast<uint32_t>(k.w * 31 + k.c));
        const EquirectImage image(k.w, k.h, k.c, pixels);
        double sum = 0.0;
        for (int y = 0; y < k.h; ++y) {
            for (int x = 0; x < k.w; ++x) {
                const double lon = ((x + 0.5) / k.w - 0.5) * 2.0 * std::numbers::pi;
                const double lat = (0.5 - (y + 0.5) / k.h) * std::numbers::pi;
                float got[3];
                image.LocalContrast(lat, lon, got);
                for (int ch = 0; ch < k.c; ++ch) {
                    int lo = 255;
                    int hi = 0;
                    for (int dy = -1; dy <= 1; ++dy) {
                        for (int dx = -1; dx <= 1; ++dx) {
                            const int yy = std::clamp(y + dy, 0, k.h - 1);
                            const int xx = (x + dx + k.w) % k.w;
                            const int v = pixels[static_cast<size_t>((yy * k.w + xx) * k.c + ch)];
                            lo = std::min(lo, v);
                            hi = std::max(hi, v);
                        }
                    }
                    EXPECT_NEAR(got[ch], 0.5 * (hi - lo) / 255.0, 1e-5)
                        << k.w << "x" << k.h << "x" << k.c << " at " << x << "," << y << " channel " << ch;
                    if (ch == 0) {
                        sum += hi - lo;
                    }
                }
            }
        }
        EXPECT_NEAR(image.MeanContrast(), 0.5 * sum / 255.0 / (k.w * k.h), 1e-6) << k.w << "x" << k.h;
    }
}

// Smoothing a block edge moves each of the eight pixels across it by its share of the step, rounded as a
// whole (half away from zero) and clamped: the same pixels as that rule written out plainly, on images of
// small blocky steps of both signs, grey and colour, with sides that are not a whole block.
TEST(EquirectImage, SmoothingBlockEdgesRoundsEachPixelsShareOfTheStep) {
    auto reference = [](int w, int h, int c, std::vector<uint8_t>& px) {
        auto filter = [](uint8_t* q0, ptrdiff_t stride) {
            int v[8];
            for (int i = 0; i < 8; ++i) {
                v[i] = q0[(i - 4) * stride];
            }
            const int step = v[4] - v[3];
            if (step == 0 || std::abs(step) > EquirectImage::DEBLOCK_STEP) {
                return;
            }
            const int smooth = std::max(1, std::abs(step) / 4);
            for (int i = 0; i < 7; ++i) {
                if (i != 3 && std::abs(v[i + 1] - v[i]) > smooth) {
                    return;
                }
            }
            for (int i = 0; i < 8; ++i) {
                const double shift = step * ((i < 4 ? i + 0.5 : i - 7.5) / 8.0);
                q0[(i - 4) * stride] = static_cast<uint8_t>(std::clamp(std::lround(v[i] + shift), 0L, 255L));
            }
        };
        for (int y = 0; y < h; ++y) {
            for (int x = 8; x + 4 <= w; x += 8) {
                for (int k = 0; k < c; ++k) {
                    filter(px.data() + (static_cast<size_t>(y) * w + x) * c + k, c);
                }
            }
        }
        for (int y = 8; y + 4 <= h; y += 8) {
            for (int i = 0; i < w * c; ++i) {
                filter(px.data() + static_cast<size_t>(y) * w * c + i, static_cast<ptrdiff_t>(w) * c);
            }
        }
    };
    struct Case {
        int w, h, c;
        uint32_t seed;
    };
    for (const Case& k : {Case{64, 40, 1, 1}, Case{61, 37, 3, 2}, Case{300, 260, 1, 3}, Case{12, 12, 3, 4}}) {
        // Flat 8x8 blocks a few steps apart, near black and white too, so clamping and both signs occur.
        std::mt19937 random(k.seed);
        std::vector<int> blocks(static_cast<size_t>((k.w / 8 + 1) * (k.h / 8 + 1) * k.c));
        for (int& b : blocks) {
            b = static_cast<int>(random() % 3 == 0 ? (random() % 2) * 250 : 100 + random() % 12);
        }
        std::vector<uint8_t> pixels(static_cast<size_t>(k.w * k.h * k.c));
        for (int y = 0; y < k.h; ++y) {
            for (int x = 0; x < k.w; ++x) {
                for (int ch = 0; ch < k.c; ++ch) {
                    const int b = blocks[static_cast<size_t>(((y / 8) * (k.w / 8 + 1) + x / 8) * k.c + ch)];
                    pixels[static_cast<size_t>((y * k.w + x) * k.c + ch)] =
                        static_cast<uint8_t>(std::clamp(b + static_cast<int>(random() % 2), 0, 255));
                }
            }
        }
        std::vector<uint8_t> want = pixels;
        reference(k.w, k.h, k.c, want);
        ASSERT_NE(want, pixels) << "the case deblocks nothing";
        EquirectImage::SmoothBlockEdges(k.w, k.h, k.c, pixels);
        EXPECT_EQ(pixels, want) << k.w << "x" << k.h << "x" << k.c;
    }
}

// With a folder for derived data, an image writes its contrast and ranges there once; an image of the same
// pixels reads them back (a file changed behind its back shows it was read), one of other pixels makes its
// own, and a damaged file is not used but built again and replaced.
TEST(EquirectImage, KeepsWhatItDerivesInTheFolderAndReadsItBack) {
    const test_support::TempFolder folder("derived");
    const fs::path dir = folder.Path() / "derived";
    struct Reset {
        ~Reset() { EquirectImage::KeepDerivedIn(""); }
    } reset;
    EquirectImage::KeepDerivedIn(dir.string());
    const std::vector<uint8_t> pixels = Noise(64, 32, 3, 11);
    const EquirectImage built(64, 32, 3, pixels);
    const std::string path = EquirectImage::DerivedPath(64, 32, 3, pixels);
    ASSERT_TRUE(fs::exists(path));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);

    auto same = [](const EquirectImage& a, const EquirectImage& b) {
        LatLonBox box{-0.4, 0.3, -1.0, 0.5, false};
        float alo[3], ahi[3], blo[3], bhi[3], ca[3], cb[3];
        a.RangeOver(box, 0.01, alo, ahi);
        b.RangeOver(box, 0.01, blo, bhi);
        a.LocalContrast(0.1, 0.2, ca);
        b.LocalContrast(0.1, 0.2, cb);
        return a.MeanContrast() == b.MeanContrast() && std::equal(alo, alo + 3, blo) &&
               std::equal(ahi, ahi + 3, bhi) && std::equal(ca, ca + 3, cb);
    };
    const EquirectImage read(64, 32, 3, pixels);
    EXPECT_TRUE(same(built, read));

    // The mean contrast sits in the header, after the magic, version, shape and key.
    auto meanInFile = [&](float mean) {
        std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(32);
        file.write(reinterpret_cast<const char*>(&mean), sizeof(mean));
    };
    meanInFile(0.25f);
    EXPECT_EQ(EquirectImage(64, 32, 3, pixels).MeanContrast(), 0.25f);

    const std::vector<uint8_t> other = Noise(64, 32, 3, 12);
    const EquirectImage different(64, 32, 3, other);
    EXPECT_NE(EquirectImage::DerivedPath(64, 32, 3, other), path);
    // The same pixels over half the sphere clamp at their edges instead of wrapping: their own file.
    const ImageExtent half{-0.5 * std::numbers::pi, 0.5 * std::numbers::pi, std::numbers::pi,
                           std::numbers::pi};
    EXPECT_NE(EquirectImage::DerivedPath(64, 32, 3, pixels, half), path);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2);

    for (const uintmax_t size : {fs::file_size(path) - 1, uintmax_t{20}, uintmax_t{0}}) {
        fs::resize_file(path, size);
        const EquirectImage rebuilt(64, 32, 3, pixels);
        EXPECT_TRUE(same(built, rebuilt)) << "cut to " << size;
    }
    EXPECT_TRUE(same(built, EquirectImage(64, 32, 3, pixels))) << "the damaged file was replaced";
    EXPECT_GT(fs::file_size(path), 100u);
}

// The folder keeps at most its share of bytes: after a write the files least recently written or read go,
// so data of sources that changed does not pile up, and a file just read outlives an older write.
TEST(EquirectImage, DerivedFolderDropsTheLeastRecentlyUsedPastItsSize) {
    const test_support::TempFolder folder("derived-lru");
    const fs::path dir = folder.Path() / "derived";
    struct Reset {
        ~Reset() { EquirectImage::KeepDerivedIn(""); }
    } reset;
    std::vector<std::vector<uint8_t>> images;
    for (uint32_t seed = 0; seed < 4; ++seed) {
        images.push_back(Noise(64, 32, 3, 100 + seed));
    }
    EquirectImage::KeepDerivedIn(dir.string());
    const EquirectImage first(64, 32, 3, images[0]);
    const uint64_t size = fs::file_size(EquirectImage::DerivedPath(64, 32, 3, images[0]));
    // Room for two and a half files.
    EquirectImage::KeepDerivedIn(dir.string(), size * 5 / 2);
    auto path = [&](size_t i) { return EquirectImage::DerivedPath(64, 32, 3, images[i]); };
    auto make = [&](size_t i) {
        // File times are coarse: steps apart.
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        const EquirectImage image(64, 32, 3, images[i]);
    };
    make(1);
    EXPECT_TRUE(fs::exists(path(0)) && fs::exists(path(1)));
    make(2);
    EXPECT_FALSE(fs::exists(path(0))) << "the oldest goes";
    EXPECT_TRUE(fs::exists(path(1)) && fs::exists(path(2)));
    make(1);  // read back: used now
    make(3);
    EXPECT_TRUE(fs::exists(path(1))) << "a file just read stays";
    EXPECT_FALSE(fs::exists(path(2)));
    EXPECT_TRUE(fs::exists(path(3)));
}

}  // namespace
}  // namespace planet
