#pragma once

#include "platform/render/color.h"
#include "platform/render/render_resource.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace platform {

struct JpegDecoder;

// Pixel layouts. Bytes are stored in R, G, B(, A) order for every colour format, so RGBA32 and ARGB32 differ
// only in name; Alpha8 keeps alpha alone.
enum class TextureFormat { Alpha8, RGB24, RGBA32, ARGB32 };

enum class TextureWrapMode { Repeat, Clamp };

enum class FilterMode { Point, Bilinear, Trilinear };

// A 2D texture with CPU-side pixels. Rows are stored bottom row first, so texture coordinate (0, 0) is the
// image's bottom-left pixel. Pixel writes (SetPixel, SetPixels) reach the GPU only after Apply; LoadImage
// and Reinitialize count as applied.
class Texture2D : public RenderResource {
public:
    static constexpr int MAX_SIZE = 16384;
    // Larger JPEG images are refused before decoding.
    static constexpr int MAX_DECODE_SIZE = 4096;

    // Throws std::invalid_argument for a size outside 1..MAX_SIZE.
    Texture2D(int width, int height, TextureFormat format = TextureFormat::RGBA32, bool mipChain = true,
              bool linear = false);
    Texture2D(const Texture2D&) = delete;
    Texture2D& operator=(const Texture2D&) = delete;

    std::string Name;

    int Width() const { return width; }
    int Height() const { return height; }
    TextureFormat Format() const { return format; }
    bool HasMipmaps() const { return mipChain; }
    // Levels a full chain has for the current size; 1 without mipmaps.
    int MipmapCount() const;
    // True for data textures (no sRGB decoding).
    bool IsLinear() const { return linear; }

    TextureWrapMode GetWrapMode() const { return wrapMode; }
    void SetWrapMode(TextureWrapMode mode);
    FilterMode GetFilterMode() const { return filterMode; }
    void SetFilterMode(FilterMode mode);
    int GetAnisoLevel() const { return anisoLevel; }
    void SetAnisoLevel(int level);

    // New size, format and mip switch; pixels become transparent black. Throws like the constructor.
    void Reinitialize(int width, int height, TextureFormat format, bool mipChain);

    // Out-of-range coordinates wrap or clamp by the wrap mode. Alpha8 reads as (1, 1, 1, alpha).
    Color GetPixel(int x, int y) const;
    // Out-of-range coordinates are ignored.
    void SetPixel(int x, int y, const Color& color);
    // Row-major, bottom row first.
    std::vector<Color> GetPixels() const;
    // The same into a caller's buffer, reusing its storage.
    void GetPixels(std::vector<Color>& out) const;
    // Throws std::invalid_argument unless there is exactly one colour per pixel.
    void SetPixels(std::span<const Color> colors);

    // Replaces the alpha of every pixel by one byte each, row-major and bottom row first, keeping the colour;
    // a pixel write like SetPixels. Throws std::invalid_argument for a format without alpha or another
    // count, std::logic_error when the pixels were released.
    void SetAlpha(std::span<const uint8_t> alpha);

    // The pixels to write in place, in the texture's own layout (transparent black if they were released); a
    // pixel write like SetPixels.
    std::span<uint8_t> WritableData();

    // Marks the pixels for upload; the backend rebuilds the mip chain when asked and the texture has one.
    void Apply(bool updateMipmaps = true);
    bool MipmapsRequested() const { return updateMipmaps; }

    // Decodes a JPEG image, taking its size and RGBA32 format, alpha opaque (the mip switch stays). Returns
    // false and leaves the texture unchanged for empty or non-JPEG data, an image wider or taller than
    // MAX_DECODE_SIZE, or a decoding failure. With `texelsNeeded` above 0 the image is decoded at a half, a
    // quarter or an eighth of its size, the smallest that keeps at least that many pixels along its longer
    // side: what is drawn no larger needs no more, and the decoder scales at a fraction of the full cost.
    bool LoadImage(std::span<const uint8_t> data, int texelsNeeded = 0);
    // How many times the last decoded image was halved (0 when it was decoded whole or the pixels came
    // otherwise): the image itself is this many times twice the texture's size.
    int Halvings() const { return halvings; }

    // Tightly packed rows, bottom row first; empty once released.
    std::span<const uint8_t> RawData() const { return pixels; }

    // An unreadable texture lets the backend drop its CPU-side pixels once they are uploaded, halving what
    // a streamed tile costs. Pixel reads of released pixels throw std::logic_error; pixel writes start again
    // from transparent black, and LoadImage replaces them as always.
    void SetReadable(bool value) { readable = value; }
    bool IsReadable() const { return readable; }
    // Moves on with every Apply, LoadImage and Reinitialize, not with sampler changes: the backend uploads
    // pixels only when it moved.
    uint64_t PixelVersion() const { return pixelVersion; }
    // Called by the backend after an upload; drops the pixels of an unreadable texture.
    void PixelsUploaded() const;

    static int BytesPerPixel(TextureFormat format);

    // Memory held for this texture: its CPU-side pixels now, and what a GPU copy of every level takes.
    // Drivers keep three-byte texels in four, so the GPU estimate counts four for every colour format.
    size_t CpuBytes() const { return pixels.capacity(); }
    size_t GpuBytes() const;

private:
    size_t Offset(int x, int y) const;
    void CheckPixels() const;
    void RestorePixels();
    // Decodes into the decoder's buffer and takes the (halved) image's size; returns the byte count, 0 on
    // failure (size untouched).
    size_t Decode(JpegDecoder& decoder, std::span<const uint8_t> data, int texelsNeeded);

    int width;
    int height;
    TextureFormat format;
    bool mipChain;
    bool linear;
    TextureWrapMode wrapMode = TextureWrapMode::Repeat;
    FilterMode filterMode = FilterMode::Bilinear;
    int anisoLevel = 1;
    int halvings = 0;
    bool updateMipmaps = true;
    bool readable = true;
    uint64_t pixelVersion = 0;
    // Mutable so that the backend can release them after an upload of a const texture.
    mutable std::vector<uint8_t> pixels;
};

}  // namespace platform
