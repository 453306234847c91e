#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace platform {

// Which way decoded rows are stored.
enum class JpegRows { TopDown, BottomUp };

// Decodes baseline and progressive JPEG images: libjpeg-turbo natively, the header-only stb_image in the
// browser. One reader serves one thread; it keeps its decoder between images, and a failed call leaves it
// as if new.
class JpegReader {
public:
    JpegReader();
    ~JpegReader();
    JpegReader(const JpegReader&) = delete;
    JpegReader& operator=(const JpegReader&) = delete;

    // False when no decoder could be made.
    bool IsReady() const;
    // Halvings Decode can make of an image as it decodes: down to an eighth of its size.
    static constexpr int MAX_HALVINGS = 3;
    // A side of `size` pixels decoded at 1 / 2^halvings, rounded up as the decoder rounds.
    static int ScaledSize(int size, int halvings);

    // The image's size from its header; false when `data` has no JPEG header.
    bool ReadHeader(std::span<const uint8_t> data, int& width, int& height);
    // Decodes into `out`, which holds ScaledSize(width) * ScaledSize(height) * channels bytes for the size
    // ReadHeader gave: 3 channels RGB, 4 RGBA with opaque alpha. With `halvings` above 0 the picture comes
    // out that many times halved, each pixel the mean of the block it covers. Damage that still leaves a
    // whole picture (extra bytes, a missing tail) counts as success, as image viewers show it. False on
    // failure (or halvings outside 0..MAX_HALVINGS), with Error() saying why.
    bool Decode(std::span<const uint8_t> data, int width, int height, int channels, JpegRows rows,
                uint8_t* out, int halvings = 0);
    const std::string& Error() const { return error; }
    // Makes a fresh decoder (the failed calls do it themselves).
    void Reset();

private:
    [[maybe_unused]] void* handle = nullptr;  // the native decompressor
    std::string error;
};

}  // namespace platform
