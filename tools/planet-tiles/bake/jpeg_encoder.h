#pragma once

#include <cstdint>
#include <vector>

namespace planet {

// JPEG compression of 8-bit grey or RGB pixels, top row first. One encoder per thread; it keeps its
// compressor and output buffer between images.
class JpegEncoder {
public:
    JpegEncoder();
    ~JpegEncoder();
    JpegEncoder(const JpegEncoder&) = delete;
    JpegEncoder& operator=(const JpegEncoder&) = delete;

    // Grey (channels 1) becomes a one-component JPEG; RGB is subsampled 4:2:0 unless `fullChroma`. Throws
    // std::invalid_argument for a bad size or channel count and std::runtime_error when compression fails.
    void Encode(const uint8_t* pixels, int width, int height, int channels, int quality, bool fullChroma,
                std::vector<uint8_t>& out);

private:
    void* handle = nullptr;
};

}  // namespace planet
