#pragma once

#include <cstddef>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

namespace planet {

// A region of the sphere in latitude and longitude (radians). Longitudes run from lonLo to lonHi without
// wrapping (lonHi may pass +pi or lonLo -pi); allLongitudes covers the whole circle.
struct LatLonBox {
    double latLo = 0.0;
    double latHi = 0.0;
    double lonLo = 0.0;
    double lonHi = 0.0;
    bool allLongitudes = false;
};

// Where an image lies on the sphere (radians): its west and north edges and the angles it spans. The default
// is the whole sphere; an image that spans the whole circle of longitude wraps around it, any other clamps
// at its edges.
struct ImageExtent {
    double west = -std::numbers::pi;
    double north = 0.5 * std::numbers::pi;
    double lonSpan = 2.0 * std::numbers::pi;
    double latSpan = std::numbers::pi;

    bool Wraps() const { return lonSpan >= 2.0 * std::numbers::pi; }
};

// What a source image keeps of its file's pixels.
enum class SourceChannels {
    Rgb,        // three channels
    Luminance,  // one channel: the grey value
    Coverage,   // one channel: grey value times alpha (opaque where the file has no alpha)
};

// Whether the 8x8 block edges of a JPEG source are smoothed where they are a small step in a smooth area
// (compression, not content), before anything samples it.
enum class Deblocking { Off, On };

// Decoded pixels, row-major, top row first.
struct RawImage {
    int width = 0;
    int height = 0;
    int channels = 0;
    std::vector<uint8_t> pixels;
};

// How a mip level is read between its pixel centres.
enum class Interpolation {
    Linear,  // bilinear: continuous values, slopes that jump at every pixel centre
    Cubic,   // bicubic (Catmull-Rom): continuous slopes too, for heights whose slopes become relief
};

// What an image is made for: sampling (the mip pyramid, the contrast and the range pyramid), or only the
// ranges that classify sectors (RangeOver), which a headers-only bake of windowed sources needs.
enum class ImageUse { Sampling, RangesOnly };

// An equirectangular source image (by default column 0 at longitude -180, row 0 at latitude +90) with a
// box-filtered mip pyramid, loaded once and then read from any number of threads. Samples are filtered over a
// round footprint on the sphere, so a texel sees the same area of the planet wherever it lies on the image.
class EquirectImage {
public:
    // Largest width or height accepted, and largest pixel data decoded, so a small file cannot claim a
    // huge image.
    static constexpr int MAX_SIZE = 32768;
    static constexpr size_t MAX_BYTES = size_t{1} << 31;
    // Taps along a latitude circle where the footprint stretches towards the poles.
    static constexpr int MAX_TAPS = 32;
    // Towards a pole one source row spans ever more columns on the ground. Where it spans more than this
    // many (beyond about 76 degrees of latitude in a 2:1 image), a sample is filtered along its latitude
    // circle over at least the excess, so the footprint never gets much narrower than a row is tall.
    static constexpr double POLAR_STRETCH = 4.0;
    // Closer to a pole than this the source holds no real detail at its own rows either: its content
    // converges on the pole in streaks (how it was made from other projections). There a sample is filtered
    // over a footprint that grows, on the ground, to POLAR_ROWS source rows at the pole, so the streaks blur
    // along their circles and the pole is the mean of its neighbourhood.
    static constexpr double POLAR_CAP_DEGREES = 4.0;
    static constexpr double POLAR_ROWS = 8.0;
    static constexpr int MAX_POLAR_TAPS = 512;

    EquirectImage() = default;
    // Pixels row-major, top row first, `channels` (1 or 3) bytes each. Throws std::invalid_argument when the
    // size does not match.
    EquirectImage(int width, int height, int channels, std::vector<uint8_t> pixels);
    // The same for an image covering `extent` only.
    EquirectImage(int width, int height, int channels, std::vector<uint8_t> pixels, const ImageExtent& extent,
                  ImageUse use = ImageUse::Sampling);

    // Reads a JPEG or PNG file (told apart by content). Throws platform::StorageError when the file cannot be
    // read and std::runtime_error naming the file when it is no sound image or too large.
    static EquirectImage Load(const std::string& path, SourceChannels keep,
                              Deblocking deblocking = Deblocking::Off);
    // The same pixels without building anything on them (for pieces of a larger image).
    static RawImage Decode(const std::string& path, SourceChannels keep,
                           Deblocking deblocking = Deblocking::Off);

    // Smooths the steps along the 8x8 block edges of JPEG-decoded pixels (row-major, `channels` bytes each)
    // in place: LevelBlocks, then SmoothBlockEdges.
    static void Deblock(int width, int height, int channels, std::vector<uint8_t>& pixels);
    // A block whose level is offset as a whole (its mean quantised) steps along its edges in texture as well
    // as in smooth areas. Per channel and per block edge, the mean jump across the edge's 8 pixels beyond
    // the slopes either side, less its uncertainty (so texture that merely jumps there stays), becomes a ramp
    // over the 8 pixels across the edge, interpolated along the edge.
    static void LevelBlocks(int width, int height, int channels, std::vector<uint8_t>& pixels);
    // Small steps across a block edge between two sides that are each smoother than the step become ramps,
    // pixel row by pixel row; larger steps, and steps where either side is not smooth, stay.
    static void SmoothBlockEdges(int width, int height, int channels, std::vector<uint8_t>& pixels);
    // Steps up to this (of 255) across a block edge count as compression.
    static constexpr int DEBLOCK_STEP = 24;

    bool Empty() const { return levels.empty(); }
    // Made for RangeOver alone: nothing may sample it.
    bool RangesOnly() const { return use == ImageUse::RangesOnly; }
    int Width() const { return levels.empty() ? 0 : levels[0].width; }
    int Height() const { return levels.empty() ? 0 : levels[0].height; }
    int Channels() const { return channels; }
    int LevelCount() const { return static_cast<int>(levels.size()); }
    // Angular size of one source row, in radians.
    double RowAngle() const;

    // Sample of one mip level at continuous pixel coordinates of that level (pixel centres at +0.5),
    // wrapping in longitude and clamping in latitude; values 0..1 into out[0..channels) (a cubic may
    // overshoot them a little next to a steep step).
    void SampleLevel(int level, double x, double y, float* out,
                     Interpolation interpolation = Interpolation::Linear) const;

    // The image over a round footprint of radius `sigma` radians around (lat, lon) in radians, trilinear
    // between mip levels. Returns the footprint's size in source rows as a mip level: below 0 the footprint
    // is smaller than a source pixel (the texel's own footprint, before any widening near the poles).
    double Sample(double lat, double lon, double sigma, float* out,
                  Interpolation interpolation = Interpolation::Linear) const;

    // How much the image varies around (lat, lon) at its own resolution: per channel, half the spread of the
    // 3x3 pixels around each pixel, interpolated bilinearly (so it is continuous, and 0 where the image is
    // flat).
    void LocalContrast(double lat, double lon, float* out,
                       Interpolation interpolation = Interpolation::Linear) const;

    // The 4x4 pixels (column and row indices of a level) and the Catmull-Rom weights of a bicubic read.
    struct CubicStencil {
        size_t columns[4];
        size_t rows[4];  // row index times the level's width
        float wx[4];
        float wy[4];
    };

    // Where Sample and LocalContrast read for one point and footprint: the same for every image of one
    // shape, so images read at the same texels locate each texel once. Sample(lat, lon, ...) is Locate and
    // then Sample of the footprint, value for value.
    struct Footprint {
        double lambda = 0.0;  // what Sample returns
        double spread = 0.0;  // of the taps along the latitude circle, in level-0 columns
        double x0 = 0.0;      // the point on the finer level read, and on the coarser one
        double y0 = 0.0;
        double x1 = 0.0;
        double y1 = 0.0;
        double scale0 = 0.0;  // columns of those levels per level-0 column
        double scale1 = 0.0;
        double x = 0.0;  // the point on level 0
        double y = 0.0;
        int taps = 1;
        int k0 = 0;
        int k1 = 0;
        float t = 0.0f;  // the coarser level's share
        // The bicubic read at the level-0 point, when Locate was asked to prepare it.
        bool cubicReady = false;
        CubicStencil cubic;
    };
    // `cosLat` is cos(lat), which a caller reading many images at one point computes once. `prepare`
    // Cubic makes the bicubic reads at the level-0 point cheaper for every image of this shape.
    void Locate(double lat, double lon, double cosLat, double sigma, Footprint& at,
                Interpolation prepare = Interpolation::Linear) const;
    double Sample(const Footprint& at, float* out, Interpolation interpolation = Interpolation::Linear) const;
    void LocalContrast(const Footprint& at, float* out,
                       Interpolation interpolation = Interpolation::Linear) const;
    // Whether a footprint located on `other` is this image's own for the same point: the same size and
    // extent.
    bool SameShape(const EquirectImage& other) const;

    // The mean over the image of LocalContrast's first channel: what "rough" means for this image.
    float MeanContrast() const { return meanContrast; }
    // A window of a larger source takes the whole source's mean, so that neighbouring windows agree.
    void SetMeanContrast(float mean) { meanContrast = mean; }
    const ImageExtent& Extent() const { return extent; }

    // Per channel, bounds (0..1) of every value that Sample and LocalContrast can return for a point in
    // `box` with a footprint of at most `sigmaMax`: the least and greatest source pixel their filters can
    // reach. Cheap: it reads a coarse min/max pyramid.
    void RangeOver(const LatLonBox& box, double sigmaMax, float* lo, float* hi) const;

    // A folder where images keep what they derive from their pixels beyond the mip pyramid (the contrast
    // and the range pyramid), one file per image named by a hash of its pixels and extent: an image made
    // again from the same pixels, in this process or a later one, reads them instead of building them. Empty
    // (the default) keeps nothing. Set it before images are made; a folder that cannot be written only costs
    // the time to build them. The folder holds at most `maxBytes` of such files: after a write, those
    // least recently written or read go first (a file read is touched), so data of sources that changed or
    // went away does not pile up.
    static constexpr uint64_t DERIVED_BYTES = uint64_t{3} << 30;
    static void KeepDerivedIn(std::string folder, uint64_t maxBytes = DERIVED_BYTES);
    // The file an image of these pixels keeps its derived data in; empty while no folder is set.
    static std::string DerivedPath(int width, int height, int channels, const std::vector<uint8_t>& pixels,
                                   const ImageExtent& extent = ImageExtent{});

    // The raw bytes of level 0, top row first.
    const std::vector<uint8_t>& Pixels() const { return levels[0].pixels; }

private:
    struct Level {
        int width = 0;
        int height = 0;
        std::vector<uint8_t> pixels;
    };

    // LevelBlocks over the edges at every 8th pixel across (acrossLength pixels, acrossStride bytes apart),
    // each running alongLength pixels alongStride bytes apart.
    static void LevelBlocksAcross(uint8_t* pixels, int channels, int alongLength, int acrossLength,
                                  ptrdiff_t alongStride, ptrdiff_t acrossStride);
    void BuildPyramid();
    void BuildRangePyramid();
    void BuildContrast();
    // The contrast and range pyramid of these pixels from `path`; false (and nothing changed) unless the
    // file holds exactly what this image's pixels give.
    bool ReadDerived(const std::string& path);
    // Writes them to `path` through a temporary file, so a reader never sees half a file. Never throws.
    void WriteDerived(const std::string& path) const;
    // Bilinear sample of `l` at continuous pixel coordinates, wrapping in longitude and clamping in latitude;
    // each byte value times `scale` into out[0..channels).
    void Bilinear(const Level& l, double x, double y, float scale, float* out) const;
    // The same with Catmull-Rom weights over the 4x4 pixels around the point.
    void Bicubic(const Level& l, double x, double y, float scale, float* out) const;
    // Bicubic in two steps, the first shared by levels of one size.
    void MakeStencil(const Level& l, double x, double y, CubicStencil& stencil) const;
    void ApplyStencil(const Level& l, const CubicStencil& stencil, float scale, float* out) const;
    // Columns a sample at this latitude's cosine is at least filtered over (0 away from the poles).
    double PolarColumns(double cosLat) const;
    // Rows the same sample is at least filtered over (0 outside the polar caps).
    static double PolarRows(double cosLat);
    // Continuous pixel coordinates of (lat, lon) at a level.
    void ToPixel(int level, double lat, double lon, double& x, double& y) const;

    // Columns of level 0 around the whole circle of longitude.
    double CircleColumns() const;
    // Column `x` of a level `w` pixels wide: wrapped around the circle, or clamped to the image's edges.
    int64_t Column(int64_t x, int64_t w) const;

    int channels = 0;
    ImageExtent extent;
    ImageUse use = ImageUse::Sampling;
    // Of level 0, fixed by its size and extent.
    double rowsPerRadian = 0.0;
    double columnsPerRadian = 0.0;
    double circleColumns = 0.0;
    double columnsPerRow = 0.0;
    std::vector<Level> levels;
    // Per channel minimum and maximum over blocks of 2^(k + RANGE_FIRST_LEVEL) pixels, for level k; the
    // last block of a row or column also takes the remainder, so every pixel is in exactly one block.
    static constexpr int RANGE_FIRST_LEVEL = 1;
    std::vector<Level> minLevels;
    std::vector<Level> maxLevels;
    // Per pixel and channel the spread (max - min) of its 3x3 neighbourhood.
    Level contrast;
    float meanContrast = 0.0f;
};

}  // namespace planet
