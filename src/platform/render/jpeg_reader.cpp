#include "platform/render/jpeg_reader.h"

#include <turbojpeg.h>

#include <string>

namespace platform {

JpegReader::JpegReader() : handle(tjInitDecompress()) {}

JpegReader::~JpegReader() {
    if (handle != nullptr) {
        tjDestroy(handle);
    }
}

bool JpegReader::IsReady() const {
    return handle != nullptr;
}

void JpegReader::Reset() {
    if (handle != nullptr) {
        tjDestroy(handle);
    }
    // Creation can fail here too, leaving the handle null and IsReady false.
    handle = tjInitDecompress();
}

int JpegReader::ScaledSize(int size, int halvings) {
    const int denominator = 1 << halvings;
    return (size + denominator - 1) / denominator;
}

bool JpegReader::ReadHeader(std::span<const uint8_t> data, int& width, int& height) {
    if (handle == nullptr) {
        return false;
    }
    int subsampling = 0;
    int colorspace = 0;
    if (tjDecompressHeader3(handle, data.data(), static_cast<unsigned long>(data.size()), &width, &height,
                            &subsampling, &colorspace) != 0) {
        // A header refused after the start marker leaves the decompressor mid-header, refusing every later
        // image as not a JPEG.
        Reset();
        return false;
    }
    return true;
}

bool JpegReader::Decode(std::span<const uint8_t> data, int width, int height, int channels, JpegRows rows,
                        uint8_t* out, int halvings) {
    if (handle == nullptr) {
        error = "no JPEG decoder";
        return false;
    }
    if (halvings < 0 || halvings > MAX_HALVINGS) {
        error = "cannot halve an image " + std::to_string(halvings) + " times";
        return false;
    }
    // The scan limit keeps a hostile progressive file from costing unbounded time.
    const int flags = TJFLAG_LIMITSCANS | (rows == JpegRows::BottomUp ? TJFLAG_BOTTOMUP : 0);
    // Asked for a smaller size, the decoder scales within its inverse DCT, which halves the work as well.
    if (tjDecompress2(handle, data.data(), static_cast<unsigned long>(data.size()), out,
                      ScaledSize(width, halvings), 0, ScaledSize(height, halvings),
                      channels == 4 ? TJPF_RGBA : TJPF_RGB, flags) != 0 &&
        tjGetErrorCode(handle) != TJERR_WARNING) {
        error = tjGetErrorStr2(handle);
        Reset();
        return false;
    }
    return true;
}

}  // namespace platform
