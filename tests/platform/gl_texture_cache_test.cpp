/*
 * Checks the GL copies of CPU textures by reading them back and comparing bytes. Each test writes
 * pixels, calls Apply, lets the cache upload through Get, which returns the GL name, and finally
 * releases the entry by the texture's instance id. The cache belongs to the renderer shared by the
 * whole process, so the context is required first and entries are not left behind for later tests.
 */
#include "gl_test_support.h"
#include "platform/gl/gl_texture_cache.h"
#include "platform/render/texture2d.h"

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace {

// The 2x2 box average of the level above, written out plainly: an odd last row or column counts twice.
std::vector<uint8_t> HalfLevel(const std::vector<uint8_t>& src, int width, int height, int channels) {
    // Sizes halve rounding down but never below 1: 7x5 becomes 3x2, then 1x1.
    const int w = std::max(width / 2, 1);
    const int h = std::max(height / 2, 1);
    std::vector<uint8_t> out(static_cast<size_t>(w * h * channels));
    // The clamp takes effect only on a side of length 1, where index 1 becomes 0 and the single
    // row or column is counted twice. On a longer odd side the last index is not read: width 7
    // gives three pixels from columns 0..5.
    const auto at = [&](int x, int y, int c) {
        x = std::min(x, width - 1);
        y = std::min(y, height - 1);
        return static_cast<unsigned>(src[static_cast<size_t>((y * width + x) * channels + c)]);
    };
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            for (int c = 0; c < channels; ++c) {
                const unsigned sum = at(2 * x, 2 * y, c) + at(2 * x + 1, 2 * y, c) + at(2 * x, 2 * y + 1, c) +
                                     at(2 * x + 1, 2 * y + 1, c);
                // Adding 2 rounds to the nearest value, halves upwards: a sum of 42 (10.5) gives
                // 11 and 41 gives 10. The sum can reach 1020, so it must be wider than a byte.
                out[static_cast<size_t>((y * w + x) * channels + c)] = static_cast<uint8_t>((sum + 2) / 4);
            }
        }
    }
    return out;
}

}  // namespace

// Every level of the CPU-built chain, read back from GL, is the box average of the level above: for each
// pixel layout, even and odd sizes, and a texture that is not square.
TEST(GlTextureCache, MipLevelsAreBoxAveragesOfTheLevelAbove) {
    GL_TEST_REQUIRE_CONTEXT();
    struct Case {
        platform::TextureFormat format;
        int width;
        int height;
    };
    // 10x3 shrinks through 5x1 and 2x1 to 1x1, which covers a side that has reached 1 while the
    // other still halves.
    const Case cases[] = {
        {platform::TextureFormat::RGBA32, 16, 8}, {platform::TextureFormat::RGBA32, 7, 5},
        {platform::TextureFormat::RGB24, 12, 12}, {platform::TextureFormat::RGB24, 9, 6},
        {platform::TextureFormat::Alpha8, 10, 3},
    };
    platform::GlTextureCache& cache = gl_test::Renderer().Textures();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.width << "x" << c.height << " format " << static_cast<int>(c.format));
        platform::Texture2D texture(c.width, c.height, c.format, true);
        const int channels = platform::Texture2D::BytesPerPixel(c.format);
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x) {
                // Values that differ in every channel and do not average out evenly.
                const auto v = [&](int k) {
                    // For x = 1, y = 2, k = 1 this is 37 + 182 + 53 = 272, wrapped to 16. Dividing
                    // by 255 puts it in the 0..1 range of a Color.
                    return static_cast<float>((x * 37 + y * 91 + k * 53) % 256) / 255.0f;
                };
                texture.SetPixel(x, y, platform::Color(v(0), v(1), v(2), v(3)));
            }
        }
        texture.Apply();
        const unsigned name = cache.Get(texture);
        glBindTexture(GL_TEXTURE_2D, name);
        // By default GL pads each row it writes to a multiple of 4 bytes. A 6-pixel RGB row would
        // take 20 bytes instead of 18 and run past the tightly sized vector.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        // Read after the upload, so this relies on the texture still holding its pixels on the CPU
        // side.
        std::vector<uint8_t> expected(texture.RawData().begin(), texture.RawData().end());
        int width = c.width;
        int height = c.height;
        const GLenum glFormat = channels == 1 ? GL_RED : channels == 3 ? GL_RGB : GL_RGBA;
        for (int level = 1; level < texture.MipmapCount(); ++level) {
            // Each level is computed from the expected level above and not from the one read back,
            // so an error high in the chain cannot hide itself further down.
            expected = HalfLevel(expected, width, height, channels);
            width = std::max(width / 2, 1);
            height = std::max(height / 2, 1);
            std::vector<uint8_t> actual(expected.size());
            glGetTexImage(GL_TEXTURE_2D, level, glFormat, GL_UNSIGNED_BYTE, actual.data());
            EXPECT_EQ(actual, expected) << "level " << level;
        }
        cache.Release(texture.InstanceId());
    }
}

namespace {

// `bytes` must be width * height * 4, as GL writes the full level as RGBA whatever the vector's
// size.
std::vector<uint8_t> Level0(unsigned name, size_t bytes) {
    std::vector<uint8_t> out(bytes);
    glBindTexture(GL_TEXTURE_2D, name);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
    return out;
}

}  // namespace

// An unreadable texture's pixels leave the CPU side once sent; a later sampler change sends nothing and the
// GPU copy stays whole. A readable one keeps its pixels.
TEST(GlTextureCache, UnreadableTexturesReleaseTheirPixelsOnceUploaded) {
    GL_TEST_REQUIRE_CONTEXT();
    platform::GlTextureCache& cache = gl_test::Renderer().Textures();
    for (const bool readable : {true, false}) {
        SCOPED_TRACE(readable ? "readable" : "unreadable");
        platform::Texture2D texture(8, 4, platform::TextureFormat::RGBA32, true);
        texture.SetReadable(readable);
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 8; ++x) {
                texture.SetPixel(x, y,
                                 platform::Color(platform::Color32(static_cast<uint8_t>(x * 30),
                                                                   static_cast<uint8_t>(y * 60), 7, 255)));
            }
        }
        texture.Apply();
        // Copied before Get, which empties the raw data of an unreadable texture.
        const std::vector<uint8_t> sent(texture.RawData().begin(), texture.RawData().end());
        const unsigned name = cache.Get(texture);
        EXPECT_EQ(texture.RawData().empty(), !readable);
        EXPECT_EQ(Level0(name, sent.size()), sent);
        // Only the sampler state changes. An upload now would have no pixels to send for the
        // unreadable texture, so the comparison below shows that the GL copy was left alone.
        texture.SetWrapMode(platform::TextureWrapMode::Clamp);
        cache.Get(texture);
        EXPECT_EQ(Level0(name, sent.size()), sent);
        if (readable) {
            EXPECT_EQ(platform::Color32(texture.GetPixel(2, 1)), platform::Color32(60, 60, 7, 255));
        } else {
            EXPECT_THROW(texture.GetPixel(2, 1), std::logic_error);
        }
        cache.Release(texture.InstanceId());
    }
}

// Writing into released pixels starts from transparent black, and the next upload sends the new picture.
TEST(GlTextureCache, WritesAfterAReleaseStartFromClearPixels) {
    GL_TEST_REQUIRE_CONTEXT();
    platform::GlTextureCache& cache = gl_test::Renderer().Textures();
    platform::Texture2D texture(4, 4, platform::TextureFormat::RGBA32, false);
    texture.SetReadable(false);
    texture.SetPixels(std::vector<platform::Color>(16, platform::Color::White()));
    texture.Apply();
    const unsigned name = cache.Get(texture);
    // The rest of the test means nothing unless the white pixels have really been released.
    ASSERT_TRUE(texture.RawData().empty());
    texture.SetPixel(1, 2, platform::Color::Red());
    texture.Apply();
    cache.Get(texture);
    std::vector<uint8_t> expected(64, 0);
    // Pixel (1, 2) in a row of four: (2 * 4 + 1) * 4 = 36, so red is byte 36 and alpha byte 39.
    // The other bytes must be 0; a 255 there would mean old white pixels had come back.
    const size_t at = (2 * 4 + 1) * 4;
    expected[at] = 255;
    expected[at + 3] = 255;
    // Reads through the name from the first Get, so the second upload must reuse the same GL
    // texture.
    EXPECT_EQ(Level0(name, expected.size()), expected);
    cache.Release(texture.InstanceId());
}
