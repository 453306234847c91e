#pragma once

#include "platform/io/png_file.h"

#include <cstddef>
#include <stdexcept>

namespace platform {

// WritePng's argument checks, shared by the desktop and browser writers; returns the row stride in bytes.
inline size_t CheckedPngStride(int width, int height, int channels, size_t pixelCount) {
    if (width < 1 || width > MAX_PNG_SIZE) {
        throw std::invalid_argument("width");
    }
    if (height < 1 || height > MAX_PNG_SIZE) {
        throw std::invalid_argument("height");
    }
    if (channels != 3 && channels != 4) {
        throw std::invalid_argument("channels");
    }
    const size_t stride = static_cast<size_t>(width) * static_cast<size_t>(channels);
    if (pixelCount != stride * static_cast<size_t>(height)) {
        throw std::invalid_argument("pixels");
    }
    return stride;
}

}  // namespace platform
