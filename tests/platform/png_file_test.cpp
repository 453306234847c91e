/*
 * Exercises ReadPng and WritePng on real files: round trips, colour types the writer does not
 * produce, damaged input and refused arguments. Input files come from WritePng itself, from
 * libpng's simplified API, or from chunks assembled by hand, so that a header can claim a size
 * without its pixels existing. Failures go mostly through MessageOf, which checks the exception
 * type and hands back its text. StorageError stands for file system trouble, PngFormatError for
 * bad contents and std::invalid_argument for bad parameters.
 */
#include "platform/io/png_file.h"

#include "platform/core/errors.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>
#include <png.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using platform::PngFormatError;
using platform::PngImage;
using platform::ReadPng;
using platform::RowOrder;
using platform::StorageError;
using platform::WritePng;
using test_support::TempFolder;

namespace {

// Every byte distinct within a row and between rows, so a swapped row or channel shows.
std::vector<uint8_t> Pattern(int width, int height, int channels) {
    std::vector<uint8_t> pixels(static_cast<size_t>(width * height * channels));
    for (size_t i = 0; i < pixels.size(); i++) {
        // The step 7 is odd, so values repeat only after 256 bytes. The 5x3 round-trip images need
        // at most 60 bytes and stay free of duplicates; the 16x16 image used for damage tests does
        // repeat.
        pixels[i] = static_cast<uint8_t>(i * 7 + 3);
    }
    return pixels;
}

std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Runs body and returns the text of the Error it throws. An exception of another type is not
// caught here and fails the test through gtest.
template <typename Error, typename F>
std::string MessageOf(F body) {
    try {
        body();
    } catch (const Error& e) {
        return e.what();
    }
    // This failure is non-fatal, so the caller goes on with an empty message.
    ADD_FAILURE() << "no error thrown";
    return {};
}

// Bitwise CRC-32 as PNG chunks use it: reflected polynomial, register started at all ones and
// inverted at the end. Each step shifts out the lowest bit and applies the polynomial if that bit
// was set.
uint32_t Crc32(const uint8_t* data, size_t size) {
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; i++) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; bit++) {
            crc = (crc >> 1) ^ ((crc & 1u) != 0 ? 0xEDB88320u : 0u);
        }
    }
    return ~crc;
}

void AppendBig32(std::vector<uint8_t>& out, uint32_t v) {
    // PNG integers are stored most significant byte first: 40000 is 0x9C40 and becomes 00 00 9C
    // 40.
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<uint8_t>(v >> shift));
    }
}

// Appends length, type, data and checksum in the order PNG requires. The length counts the data
// alone, while the checksum covers type and data, which is why those two are joined in body first.
// The type must have at least four characters, since exactly four are read.
void AppendChunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
    AppendBig32(out, static_cast<uint32_t>(data.size()));
    std::vector<uint8_t> body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    out.insert(out.end(), body.begin(), body.end());
    AppendBig32(out, Crc32(body.data(), body.size()));
}

// A PNG whose header claims the given size, with an empty data chunk: enough for the header to be read.
std::vector<uint8_t> PngClaiming(uint32_t width, uint32_t height) {
    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    AppendBig32(header, width);
    AppendBig32(header, height);
    // The rest of the header: 8 bits per channel, colour type 6 (RGBA), then the default
    // compression, filter and no interlacing. With two 4-byte sizes before them these make up the
    // 13 bytes an IHDR chunk must have.
    header.insert(header.end(), {8, 6, 0, 0, 0});
    AppendChunk(out, "IHDR", header);
    AppendChunk(out, "IDAT", {});
    AppendChunk(out, "IEND", {});
    return out;
}

// Writes a file through libpng's own simple interface, for colour types our writer does not produce.
void WriteWithLibpng(const std::string& path, int width, int height, png_uint_32 format, const void* pixels,
                     const void* colormap = nullptr, png_uint_32 colormapEntries = 0) {
    // Zeroing the struct matters because libpng expects unused members, such as its opaque
    // pointer, to be null.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = format;
    image.colormap_entries = colormapEntries;
    // The first 0 asks libpng not to convert 16-bit input to 8 bits, and the second lets it work
    // out the row stride for packed rows. A failed ASSERT leaves just this helper, so the calling
    // test continues.
    ASSERT_NE(png_image_write_to_file(&image, path.c_str(), 0, pixels, 0, colormap), 0) << image.message;
}

}  // namespace

TEST(PngFile, RoundTripKeepsPixelsInEitherRowOrder) {
    TempFolder dir("png-file");
    const int width = 5;
    const int height = 3;
    for (int channels : {3, 4}) {
        for (RowOrder order : {RowOrder::TopDown, RowOrder::BottomUp}) {
            SCOPED_TRACE(testing::Message() << channels << " channels, "
                                            << (order == RowOrder::TopDown ? "top-down" : "bottom-up"));
            const std::vector<uint8_t> pixels = Pattern(width, height, channels);
            const std::string path = dir / "image.png";
            WritePng(path, width, height, channels, pixels, order);

            const PngImage image = ReadPng(path);
            EXPECT_EQ(image.Width, width);
            EXPECT_EQ(image.Height, height);
            ASSERT_EQ(image.Channels, channels);
            const size_t stride = static_cast<size_t>(width * channels);
            // The size has to be fatal here, because the row comparison below forms iterators from
            // the expected stride and height.
            ASSERT_EQ(image.Pixels.size(), stride * height);
            for (int row = 0; row < height; row++) {
                // Bottom-up: the buffer's row 0 is the image's last (bottom) row.
                const int source = order == RowOrder::BottomUp ? height - 1 - row : row;
                // Files are read back top row first whatever order was written. With height 3 and
                // bottom-up input, image row 0 must equal buffer row 2.
                EXPECT_TRUE(std::equal(image.Pixels.begin() + static_cast<long>(row * stride),
                                       image.Pixels.begin() + static_cast<long>((row + 1) * stride),
                                       pixels.begin() + static_cast<long>(source * stride)))
                    << "image row " << row;
            }
        }
    }
}

TEST(PngFile, ReadsGreyPaletteAndSixteenBitImagesAsEightBitChannels) {
    TempFolder dir("png-file");
    const uint8_t grey[] = {0, 100, 200, 255};
    // A grey file stays at one channel; it is not widened to RGB.
    WriteWithLibpng(dir / "grey.png", 2, 2, PNG_FORMAT_GRAY, grey);
    const PngImage g = ReadPng(dir / "grey.png");
    EXPECT_EQ(g.Channels, 1);
    EXPECT_EQ(g.Pixels, std::vector<uint8_t>(std::begin(grey), std::end(grey)));

    // Palette entries with transparency expand to RGBA.
    const uint8_t colormap[] = {255, 0, 0, 255, 0, 0, 255, 128};
    // Each index picks a four-byte palette entry: 0 is opaque red, 1 is half-transparent blue. The
    // expected pixels are therefore red, blue, blue, red.
    const uint8_t indices[] = {0, 1, 1, 0};
    WriteWithLibpng(dir / "palette.png", 2, 2, PNG_FORMAT_RGBA_COLORMAP, indices, colormap, 2);
    const PngImage p = ReadPng(dir / "palette.png");
    EXPECT_EQ(p.Channels, 4);
    EXPECT_EQ(p.Pixels,
              (std::vector<uint8_t>{255, 0, 0, 255, 0, 0, 255, 128, 0, 0, 255, 128, 255, 0, 0, 255}));

    const uint16_t wide[] = {0, 32768, 65535};
    WriteWithLibpng(dir / "wide.png", 1, 1, PNG_FORMAT_LINEAR_RGB, wide);
    const PngImage w = ReadPng(dir / "wide.png");
    ASSERT_EQ(w.Channels, 3);
    ASSERT_EQ(w.Pixels.size(), 3u);
    EXPECT_EQ(w.Pixels[0], 0);
    // 32768 of 65535 scales to about 127.5, so either neighbour is accepted. The sample is
    // expected to be scaled down linearly; an sRGB encoding of it would land near 188.
    EXPECT_NEAR(w.Pixels[1], 128, 1);
    EXPECT_EQ(w.Pixels[2], 255);
}

TEST(PngFile, MissingFileIsAStorageError) {
    TempFolder dir("png-file");
    const std::string path = dir / "absent.png";
    const std::string message = MessageOf<StorageError>([&] { ReadPng(path); });
    // The message has to name the path as well as the system's reason, so a user can tell which
    // file failed.
    EXPECT_NE(message.find(path), std::string::npos) << message;
    EXPECT_NE(message.find("No such file"), std::string::npos) << message;
}

TEST(PngFile, OtherFilesAreRefusedWithAClearMessage) {
    TempFolder dir("png-file");
    // The cases cover a file too short to hold a signature, plain text, and the start of another
    // image format. All must give the same message.
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"empty.png", {}},
        {"text.png", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '\n'}},
        {"jpeg.png", {0xFF, 0xD8, 0xFF, 0xE0, 0, 0x10, 'J', 'F', 'I', 'F', 0}},
    };
    for (const auto& c : cases) {
        const std::string path = dir / c.name;
        WriteBytes(path, c.bytes);
        const std::string message = MessageOf<PngFormatError>([&] { ReadPng(path); });
        EXPECT_EQ(message, path + ": not a PNG file");
    }
}

TEST(PngFile, DamagedPngDataIsAFormatError) {
    TempFolder dir("png-file");
    WritePng(dir / "good.png", 16, 16, 4, Pattern(16, 16, 4), RowOrder::TopDown);
    const std::vector<uint8_t> good = ReadBytes(dir / "good.png");
    // Keeps the byte offset used for the corruption below within the file.
    ASSERT_GT(good.size(), 60u);

    // Half the file keeps the signature but loses the end, so the reader must notice missing data
    // rather than reject the file type.
    std::vector<uint8_t> truncated(good.begin(), good.begin() + static_cast<long>(good.size() / 2));
    WriteBytes(dir / "truncated.png", truncated);
    EXPECT_NE(MessageOf<PngFormatError>([&] { ReadPng(dir / "truncated.png"); }).find("truncated"),
              std::string::npos);

    // A flipped bit inside the header chunk fails its checksum.
    std::vector<uint8_t> corrupt = good;
    // The signature takes 8 bytes and the chunk's length and type 8 more, so header data starts at
    // offset 16. Width fills 16 to 19, which makes byte 20 the top byte of the height. The stored
    // checksum is left as it was.
    corrupt[20] ^= 0x01;
    WriteBytes(dir / "corrupt.png", corrupt);
    EXPECT_NE(MessageOf<PngFormatError>([&] { ReadPng(dir / "corrupt.png"); }).find("corrupt PNG data"),
              std::string::npos);
}

TEST(PngFile, OversizedImagesAreRefusedBeforeAllocating) {
    TempFolder dir("png-file");
    // At four bytes per pixel, 40000x40000 would need 6.4 billion bytes, and that case must report
    // its dimensions. A single side of 70000 is reported as corrupt data instead, even though the
    // image has few pixels.
    const struct {
        uint32_t width, height;
        const char* reason;
    } cases[] = {{40000, 40000, "image too large (40000x40000)"},
                 {70000, 1, "corrupt PNG data"},
                 {1, 70000, "corrupt PNG data"}};
    for (const auto& c : cases) {
        const std::string path = dir / "huge.png";
        WriteBytes(path, PngClaiming(c.width, c.height));
        const std::string message = MessageOf<PngFormatError>([&] { ReadPng(path); });
        EXPECT_NE(message.find(c.reason), std::string::npos) << message;
    }
}

TEST(PngFile, UnwritableTargetsAreStorageErrors) {
    TempFolder dir("png-file");
    const std::vector<uint8_t> pixels = Pattern(4, 4, 3);
    const std::string path = dir / "missing-folder/out.png";
    const std::string message =
        MessageOf<StorageError>([&] { WritePng(path, 4, 4, 3, pixels, RowOrder::TopDown); });
    EXPECT_NE(message.find(path), std::string::npos) << message;

    // On Linux this device opens normally but fails writes for lack of space, which tests errors
    // arising after a successful open. Systems without it skip the check.
    if (std::filesystem::exists("/dev/full")) {
        const std::string full =
            MessageOf<StorageError>([&] { WritePng("/dev/full", 4, 4, 3, pixels, RowOrder::TopDown); });
        EXPECT_NE(full.find("No space left"), std::string::npos) << full;
    }
}

TEST(PngFile, InvalidArgumentsAreRefused) {
    // The 2 and 5 channel cases have matching buffer sizes, so the channel count alone must cause
    // the refusal. The last two have valid shapes but short buffers: 2x2x3 needs 12 bytes and gets
    // 11, 2x2x4 needs 16 and gets 12.
    const struct {
        int width, height, channels;
        size_t bytes;
    } cases[] = {{2, 2, 2, 8}, {2, 2, 5, 20}, {0, 2, 3, 0}, {2, -1, 3, 0}, {2, 2, 3, 11}, {2, 2, 4, 12}};
    for (const auto& c : cases) {
        const std::vector<uint8_t> pixels(c.bytes);
        // The target folder is not expected to exist, so code that opened the file before checking
        // its arguments would hit a storage failure instead.
        EXPECT_THROW(
            WritePng("/nonexistent/never.png", c.width, c.height, c.channels, pixels, RowOrder::TopDown),
            std::invalid_argument)
            << c.width << "x" << c.height << "x" << c.channels;
    }
}
