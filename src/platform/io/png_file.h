#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace platform {

// Which way a pixel buffer's rows run. BottomUp is the texture layout: the buffer's row 0 is the image's
// bottom row.
enum class RowOrder { TopDown, BottomUp };

// A decoded PNG image with 8 bits per channel: 1 grey, 2 grey and alpha, 3 RGB or 4 RGBA channels, tightly
// packed rows from the top row down.
struct PngImage {
    int Width = 0;
    int Height = 0;
    int Channels = 0;
    std::vector<uint8_t> Pixels;
};

// A file that is not a PNG image, or whose PNG data is corrupt or truncated. The message names the file.
class PngFormatError : public std::runtime_error {
public:
    explicit PngFormatError(const std::string& message) : std::runtime_error(message) {}
};

// Largest width and height read or written.
constexpr int MAX_PNG_SIZE = 65536;
// Largest decoded pixel data read, so a small file cannot claim a huge image.
constexpr size_t MAX_PNG_BYTES = size_t{1} << 30;

// Writes an 8-bit RGB (channels 3) or RGBA (channels 4) PNG file. Throws std::invalid_argument for a size
// below 1 or above MAX_PNG_SIZE, other channel counts or a pixel count that does not match, and StorageError
// when the file cannot be written (a partly written file is removed).
void WritePng(const std::string& path, int width, int height, int channels, std::span<const uint8_t> pixels,
              RowOrder order);

// Reads a PNG file of any colour type and bit depth: palettes and transparency chunks expand to RGB(A),
// low bit depths to 8 bits, 16-bit channels scale down to 8 bits. Throws StorageError when the file cannot be
// opened or read and PngFormatError when it is not a sound PNG image or exceeds MAX_PNG_SIZE or
// MAX_PNG_BYTES.
PngImage ReadPng(const std::string& path);

}  // namespace platform
