#include "platform/render/texture2d.h"

#include <turbojpeg.h>

#include <algorithm>
#include <bit>
#include <stdexcept>

namespace platform {

namespace {

void CheckSize(int width, int height) {
    if (width < 1 || width > Texture2D::MAX_SIZE) {
        throw std::invalid_argument("width");
    }
    if (height < 1 || height > Texture2D::MAX_SIZE) {
        throw std::invalid_argument("height");
    }
}

size_t ByteCount(int width, int height, TextureFormat format) {
    return static_cast<size_t>(width) * static_cast<size_t>(height) *
           static_cast<size_t>(Texture2D::BytesPerPixel(format));
}

int Wrap(int v, int size, TextureWrapMode mode) {
    if (mode == TextureWrapMode::Clamp) {
        return std::clamp(v, 0, size - 1);
    }
    const int m = v % size;
    return m < 0 ? m + size : m;
}

}  // namespace

// One decompressor and one output buffer per thread, reused: steady decoding of same-sized images allocates
// nothing, and a failed decode never touches the texture.
struct JpegDecoder {
    tjhandle handle = nullptr;
    std::vector<uint8_t> buffer;

    JpegDecoder() = default;
    JpegDecoder(const JpegDecoder&) = delete;
    JpegDecoder& operator=(const JpegDecoder&) = delete;
    ~JpegDecoder() { Reset(); }

    // A failed call can leave the decompressor mid-header, refusing every later image; a fresh one is cheap.
    void Reset() {
        if (handle != nullptr) {
            tjDestroy(handle);
            handle = nullptr;
        }
    }
};

namespace {

JpegDecoder& Decoder() {
    thread_local JpegDecoder decoder;
    if (decoder.handle == nullptr) {
        decoder.handle = tjInitDecompress();
    }
    return decoder;
}

}  // namespace

Texture2D::Texture2D(int width, int height, TextureFormat format, bool mipChain, bool linear)
    : width_(width), height_(height), format_(format), mipChain_(mipChain), linear_(linear) {
    CheckSize(width, height);
    pixels_.assign(ByteCount(width, height, format), 0);
}

int Texture2D::BytesPerPixel(TextureFormat format) {
    switch (format) {
        case TextureFormat::Alpha8:
            return 1;
        case TextureFormat::RGB24:
            return 3;
        case TextureFormat::RGBA32:
        case TextureFormat::ARGB32:
            return 4;
    }
    return 4;
}

int Texture2D::MipmapCount() const {
    if (!mipChain_) {
        return 1;
    }
    return std::bit_width(static_cast<unsigned>(std::max(width_, height_)));
}

void Texture2D::SetWrapMode(TextureWrapMode mode) {
    if (mode != wrapMode_) {
        wrapMode_ = mode;
        Changed();
    }
}

void Texture2D::SetFilterMode(FilterMode mode) {
    if (mode != filterMode_) {
        filterMode_ = mode;
        Changed();
    }
}

void Texture2D::SetAnisoLevel(int level) {
    level = std::max(level, 0);
    if (level != anisoLevel_) {
        anisoLevel_ = level;
        Changed();
    }
}

void Texture2D::Reinitialize(int width, int height, TextureFormat format, bool mipChain) {
    CheckSize(width, height);
    width_ = width;
    height_ = height;
    format_ = format;
    mipChain_ = mipChain;
    pixels_.assign(ByteCount(width, height, format), 0);
    updateMipmaps_ = true;
    Changed();
}

size_t Texture2D::Offset(int x, int y) const {
    return (static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)) *
           static_cast<size_t>(BytesPerPixel(format_));
}

Color Texture2D::GetPixel(int x, int y) const {
    const uint8_t* p = pixels_.data() + Offset(Wrap(x, width_, wrapMode_), Wrap(y, height_, wrapMode_));
    switch (format_) {
        case TextureFormat::Alpha8:
            return Color(Color32(255, 255, 255, p[0]));
        case TextureFormat::RGB24:
            return Color(Color32(p[0], p[1], p[2], 255));
        case TextureFormat::RGBA32:
        case TextureFormat::ARGB32:
            break;
    }
    return Color(Color32(p[0], p[1], p[2], p[3]));
}

void Texture2D::SetPixel(int x, int y, const Color& color) {
    if (x < 0 || x >= width_ || y < 0 || y >= height_) {
        return;
    }
    uint8_t* p = pixels_.data() + Offset(x, y);
    const Color32 c(color);
    switch (format_) {
        case TextureFormat::Alpha8:
            p[0] = c.a;
            return;
        case TextureFormat::RGB24:
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
            return;
        case TextureFormat::RGBA32:
        case TextureFormat::ARGB32:
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
            p[3] = c.a;
            return;
    }
}

std::vector<Color> Texture2D::GetPixels() const {
    std::vector<Color> out;
    GetPixels(out);
    return out;
}

void Texture2D::GetPixels(std::vector<Color>& out) const {
    out.resize(static_cast<size_t>(width_) * static_cast<size_t>(height_));
    size_t i = 0;
    for (int y = 0; y < height_; ++y) {
        for (int x = 0; x < width_; ++x) {
            out[i++] = GetPixel(x, y);
        }
    }
}

void Texture2D::SetPixels(std::span<const Color> colors) {
    if (colors.size() != static_cast<size_t>(width_) * static_cast<size_t>(height_)) {
        throw std::invalid_argument("colors");
    }
    size_t i = 0;
    for (int y = 0; y < height_; ++y) {
        for (int x = 0; x < width_; ++x) {
            SetPixel(x, y, colors[i++]);
        }
    }
}

void Texture2D::Apply(bool updateMipmaps) {
    updateMipmaps_ = updateMipmaps;
    Changed();
}

bool Texture2D::LoadImage(std::span<const uint8_t> data) {
    // Every JPEG starts with the SOI marker; anything else is refused before the decoder sees it.
    if (data.size() < 4 || data[0] != 0xFF || data[1] != 0xD8) {
        return false;
    }
    JpegDecoder& decoder = Decoder();
    if (decoder.handle == nullptr) {
        return false;
    }
    const size_t bytes = Decode(decoder, data);
    if (bytes == 0) {
        decoder.Reset();
        return false;
    }
    pixels_.assign(decoder.buffer.begin(), decoder.buffer.begin() + static_cast<std::ptrdiff_t>(bytes));
    format_ = TextureFormat::RGB24;
    updateMipmaps_ = true;
    Changed();
    return true;
}

size_t Texture2D::Decode(JpegDecoder& decoder, std::span<const uint8_t> data) {
    int width = 0;
    int height = 0;
    int subsampling = 0;
    int colorspace = 0;
    const auto size = static_cast<unsigned long>(data.size());
    if (tjDecompressHeader3(decoder.handle, data.data(), size, &width, &height, &subsampling, &colorspace) !=
        0) {
        return 0;
    }
    // The declared size is checked before any buffer is sized from it.
    if (width < 1 || height < 1 || width > MAX_DECODE_SIZE || height > MAX_DECODE_SIZE) {
        return 0;
    }
    const size_t bytes = ByteCount(width, height, TextureFormat::RGB24);
    if (decoder.buffer.size() < bytes) {
        decoder.buffer.resize(bytes);
    }
    // Bottom-up output stores the image's last row first, matching the texture's row order. The scan limit
    // keeps a hostile progressive file from costing unbounded time. Warnings (extraneous bytes, a missing
    // tail) still leave a complete picture, as image viewers show it.
    const int flags = TJFLAG_BOTTOMUP | TJFLAG_LIMITSCANS;
    if (tjDecompress2(decoder.handle, data.data(), size, decoder.buffer.data(), width, 0, height, TJPF_RGB,
                      flags) != 0 &&
        tjGetErrorCode(decoder.handle) != TJERR_WARNING) {
        return 0;
    }
    width_ = width;
    height_ = height;
    return bytes;
}

}  // namespace platform
