#include "planet-tiles/bake/sector_tile_baker.h"

#include "data/sector_file_item.h"
#include "data/x_noise.h"
#include "planet-tiles/bake/byte_rounding.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <numbers>
#include <stdexcept>

namespace planet {

namespace {

// Detail noise of different layers is shifted apart so they do not share features; colour and height share
// theirs, so that shading follows the colour's detail.
constexpr float NOISE_OFFSET_COLOR = 0.0f;
constexpr float NOISE_OFFSET_NIGHT = 17.31f;
constexpr float NOISE_OFFSET_CLOUDS = 41.73f;
constexpr float NOISE_OFFSET_WATER = 73.13f;
// Height detail is damped: every octave adds slope, and shading shows slope far more than colour shows value.
constexpr float HEIGHT_DETAIL = 0.3f;
// Steepest relief a normal tile shows (rise over run; 1 is 45 degrees).
constexpr double MAX_SLOPE = 1.0;
constexpr double DEG = 180.0 / std::numbers::pi;
// Coasts of the colour layer are redrawn from the land polygons where a texel is smaller than this (as a
// mip level of the colour image), from this many source pixels around, where land and sea differ by more
// than this (0..1 per channel, as a distance).
constexpr double COAST_COLOR_LEVEL = 0.5;
constexpr double COAST_PROBE = 1.5;
// A calibrated height is read over at least this many of its rows.
constexpr double TERRACE_ROWS = 2.0;
// Colour is read bicubically where a texel is smaller than this many source rows.
constexpr double CUBIC_BELOW = 2.0;
constexpr float COAST_MIN_CONTRAST = 0.06f;
// Added colour detail scales with the local relief over its mean, within these bounds: flat ground gets
// less of it, rough ground never more than before.
constexpr float MIN_RELIEF_DETAIL = 0.35f;
constexpr float MAX_RELIEF_DETAIL = 1.0f;
// Past this many octaves the noise coordinates lose float precision.
constexpr int MAX_OCTAVES = 8;

uint8_t ToByte(float v) {
    return RoundToByte(v * 255.0f);
}

std::once_flag noiseInit;

}  // namespace

SectorTileBaker::SectorTileBaker(const PlanetSources& sources_, int tileSize_, AddedDetail detail)
    : sources(sources_), tileSize(tileSize_), detailGain(detail == AddedDetail::On ? 1.0f : 0.0f) {
    if (tileSize < 2) {
        throw std::invalid_argument("tile size must be at least 2");
    }
    std::call_once(noiseInit, [] { XNoise::Init(); });
}

glm::dvec2 SectorTileBaker::TexelFacePoint(const SectorKey& key, int size, int s, int t) {
    return FacePoint(key, size, s, t);
}

glm::dvec2 SectorTileBaker::FacePoint(const SectorKey& key, int size, double s, double t) {
    const double n = static_cast<double>(int64_t{1} << key.lod);
    const double step = 2.0 / n;
    const double uLo = -1.0 + 2.0 * key.lodx / n;
    const double vLo = -1.0 + 2.0 * (n - 1.0 - key.lody) / n;
    const double last = size - 1;
    return {uLo + step * (s / last), vLo + step * (t / last)};
}

glm::dvec3 SectorTileBaker::Direction(int side, double u, double v) {
    glm::dvec3 c;
    switch (side) {
        case 0:
            c = {-u, 1.0, -v};
            break;
        case 1:
            c = {1.0, v, u};
            break;
        case 2:
            c = {-u, v, 1.0};
            break;
        case 3:
            c = {-1.0, v, -u};
            break;
        case 4:
            c = {-u, -1.0, v};
            break;
        default:
            c = {-u, -v, -1.0};
            break;
    }
    return glm::normalize(c);
}

glm::dvec3 SectorTileBaker::FromLatLon(double lat, double lon) {
    return {-std::cos(lat) * std::sin(lon), std::sin(lat), std::cos(lat) * std::cos(lon)};
}

void SectorTileBaker::ToLatLon(const glm::dvec3& dir, double& lat, double& lon) {
    lat = std::asin(std::clamp(dir.y, -1.0, 1.0));
    lon = std::atan2(-dir.x, dir.z);
}

std::array<int, 3> SectorTileBaker::DefaultColorBytes(const PlanetTileSpec& spec) {
    return {ToByte(spec.DefaultColor().r), ToByte(spec.DefaultColor().g), ToByte(spec.DefaultColor().b)};
}

SectorDataFlags SectorTileBaker::RecordFlags(const PlanetTileSpec& spec, SectorDataFlags baked) {
    // An unused specular layer reads as land: no water shines.
    static constexpr PerLayer<SectorDataFlags> UNUSED = {SectorDataFlags::Dif, SectorDataFlags::Nrm,
                                                         SectorDataFlags::SpcLand, SectorDataFlags::Nig,
                                                         SectorDataFlags::Cld};
    for (size_t layer = 0; layer < spec.Layers().size(); ++layer) {
        if (!spec.Layers()[layer]) {
            baked |= UNUSED[layer];
        }
    }
    return baked;
}

void SectorTileBaker::BuildGrid(const SectorKey& key, SectorTiles& out) const {
    const auto edge = static_cast<size_t>(tileSize + 2);
    out.grid.resize(edge * edge);
    const double n = static_cast<double>(int64_t{1} << key.lod);
    const double texelStep = 2.0 / n / (tileSize - 1);
    for (int t = -1; t <= tileSize; ++t) {
        for (int s = -1; s <= tileSize; ++s) {
            const glm::dvec2 uv = TexelFacePoint(key, tileSize, s, t);
            SectorTiles::Texel& texel = out.grid[GridIndex(s, t)];
            texel.dir = Direction(key.side, uv.x, uv.y);
            ToLatLon(texel.dir, texel.lat, texel.lon);
            texel.cosLat = std::cos(texel.lat);
            // The sphere's stretch of the face mapping along u and along v is the same on every side, so
            // texels that two sectors share get the same footprint.
            const double q = 1.0 + uv.x * uv.x + uv.y * uv.y;
            const double stretch = std::sqrt(std::sqrt((1.0 + uv.y * uv.y) * (1.0 + uv.x * uv.x))) / q;
            texel.sigma = stretch * texelStep;
        }
    }
}

template <typename Visit>
void SectorTileBaker::ForEachOctave(const glm::dvec3& dir, double lambda, double rowAngle, float offset,
                                    Visit&& visit) {
    double frequency = 1.0 / rowAngle;
    const int octaves = lambda >= 0.0 ? 0 : std::min(MAX_OCTAVES, static_cast<int>(std::ceil(-lambda)));
    for (int k = 0; k < octaves; ++k) {
        visit(static_cast<float>(dir.x * frequency) + offset, static_cast<float>(dir.y * frequency) + offset,
              static_cast<float>(dir.z * frequency) + offset);
        frequency *= 2.0;
    }
}

float SectorTileBaker::DetailSum(double lambda, const float* noise) {
    float sum = 0.0f;
    float amplitude = 0.5f;
    const int octaves = lambda >= 0.0 ? 0 : std::min(MAX_OCTAVES, static_cast<int>(std::ceil(-lambda)));
    for (int k = 0; k < octaves; ++k) {
        const auto weight = static_cast<float>(std::clamp(-lambda - k, 0.0, 1.0));
        sum += weight * amplitude * noise[k];
        amplitude *= 0.5f;
    }
    return sum;
}

float SectorTileBaker::Detail(const glm::dvec3& dir, double lambda, double rowAngle, float offset) {
    float noise[MAX_OCTAVES];
    int k = 0;
    ForEachOctave(dir, lambda, rowAngle, offset,
                  [&](float x, float y, float z) { noise[k++] = XNoise::Noise(x, y, z); });
    return DetailSum(lambda, noise);
}

int32_t SectorTileBaker::AddDetailPoints(SectorTiles& out, const glm::dvec3& dir, double lambda,
                                         double rowAngle, float offset) {
    const auto first = static_cast<int32_t>(out.noiseX.size());
    ForEachOctave(dir, lambda, rowAngle, offset, [&](float x, float y, float z) {
        out.noiseX.push_back(x);
        out.noiseY.push_back(y);
        out.noiseZ.push_back(z);
    });
    return first;
}

void SectorTileBaker::EvaluateDetailPoints(SectorTiles& out) {
    out.noise.resize(out.noiseX.size());
    XNoise::Noise(out.noiseX.size(), out.noiseX.data(), out.noiseY.data(), out.noiseZ.data(),
                  out.noise.data());
}

void SectorTiles::ClearNoise() {
    noiseX.clear();
    noiseY.clear();
    noiseZ.clear();
}

void SectorTileBaker::BakeSurface(SectorTiles& out) const {
    const bool color = out.Baked[SectorLayer::Rgb];
    const bool normal = out.Baked[SectorLayer::Normal];
    const EquirectImage& image = sources.color;
    const EquirectImage& height = sources.height;
    const auto edge = static_cast<size_t>(tileSize + 2);
    const auto size = static_cast<size_t>(tileSize);
    std::vector<uint8_t>& pixels = out.Pixels[SectorLayer::Rgb];
    if (color) {
        pixels.resize(size * size * 3);
    }
    if (normal) {
        out.heights.resize(edge * edge);
    }
    out.colorAt.resize(edge);
    out.heightAt.resize(edge);
    out.colorNoise.resize(edge);
    out.heightNoise.resize(edge);
    // The colour is read smoothly (a bilinear read shows the source's pixels as a diamond grid), its coasts
    // follow the land polygons, and its added detail goes where the relief is rough.
    const bool coasts = !sources.land.Empty();
    const float reliefRef = height.MeanContrast();
    const double colorRowAngle = image.RowAngle();
    const double heightRowAngle = normal ? height.RowAngle() : 0.0;
    const bool sameShape = height.SameShape(image);
    const int c = image.Channels();
    float value[3];
    float contrast[3];
    for (int t = -1; t <= tileSize; ++t) {
        const bool colorRow = color && t >= 0 && t < tileSize;
        if (!colorRow && !normal) {
            continue;
        }
        out.ClearNoise();
        auto colorTexel = [&](int s) { return colorRow && s >= 0 && s < tileSize; };
        for (int s = -1; s <= tileSize; ++s) {
            const auto j = static_cast<size_t>(s + 1);
            const SectorTiles::Texel& texel = out.grid[GridIndex(s, t)];
            EquirectImage::Footprint& at = out.colorAt[j];
            if (colorTexel(s)) {
                // Well above the image's resolution its mip levels are smooth already.
                image.Locate(
                    texel.lat, texel.lon, texel.cosLat, texel.sigma, at,
                    texel.sigma < CUBIC_BELOW * colorRowAngle ? Interpolation::Cubic : Interpolation::Linear);
                out.colorNoise[j] =
                    AddDetailPoints(out, texel.dir, at.lambda, colorRowAngle, NOISE_OFFSET_COLOR);
            }
            if (!normal) {
                continue;
            }
            // An 8-bit height on a steep non-linear scale climbs in terraces of up to hundreds of metres;
            // read over a few of its pixels they become the slope they stand for.
            const double sigma = sources.heightCurve != nullptr
                                     ? std::max(texel.sigma, TERRACE_ROWS * heightRowAngle)
                                     : texel.sigma;
            EquirectImage::Footprint& hat = out.heightAt[j];
            if (colorTexel(s) && sameShape && sigma == texel.sigma) {
                hat = at;
            } else {
                height.Locate(texel.lat, texel.lon, texel.cosLat, sigma, hat, Interpolation::Cubic);
            }
            // The height shares the colour's noise, so that shading follows the colour's detail.
            const bool shared = colorTexel(s) && hat.lambda == at.lambda && heightRowAngle == colorRowAngle;
            out.heightNoise[j] =
                shared ? out.colorNoise[j]
                       : AddDetailPoints(out, texel.dir, hat.lambda, heightRowAngle, NOISE_OFFSET_COLOR);
        }
        EvaluateDetailPoints(out);
        for (int s = -1; s <= tileSize; ++s) {
            const auto j = static_cast<size_t>(s + 1);
            const SectorTiles::Texel& texel = out.grid[GridIndex(s, t)];
            if (colorTexel(s)) {
                const EquirectImage::Footprint& at = out.colorAt[j];
                const size_t cell = static_cast<size_t>(t) * size + static_cast<size_t>(s);
                // Well above the image's resolution its mip levels are smooth already.
                image.Sample(
                    at, value,
                    texel.sigma < CUBIC_BELOW * colorRowAngle ? Interpolation::Cubic : Interpolation::Linear);
                if (coasts && at.lambda < COAST_COLOR_LEVEL) {
                    SharpenCoast(texel, out.landCover[cell], value);
                }
                if (at.lambda < 0.0) {
                    float detail = detailGain * DetailSum(at.lambda, out.noise.data() + out.colorNoise[j]);
                    image.LocalContrast(at, contrast);
                    if (reliefRef > 0.0f) {
                        float relief[3];
                        if (sameShape) {
                            height.LocalContrast(at, relief);
                        } else {
                            height.LocalContrast(texel.lat, texel.lon, relief);
                        }
                        detail *= std::clamp(relief[0] / reliefRef, MIN_RELIEF_DETAIL, MAX_RELIEF_DETAIL);
                    }
                    for (int k = 0; k < c; ++k) {
                        value[k] += contrast[k] * detail;
                    }
                }
                uint8_t* texelBytes =
                    pixels.data() + ((size - 1 - static_cast<size_t>(t)) * size + static_cast<size_t>(s)) * 3;
                for (int k = 0; k < 3; ++k) {
                    texelBytes[k] = ToByte(value[std::min(k, c - 1)]);
                }
            }
            if (normal) {
                // Slopes are taken from a height with continuous slopes: a bilinear one would draw the
                // source's pixel grid into the relief.
                const EquirectImage::Footprint& at = out.heightAt[j];
                height.Sample(at, value, Interpolation::Cubic);
                if (at.lambda < 0.0) {
                    height.LocalContrast(at, contrast, Interpolation::Cubic);
                    value[0] += HEIGHT_DETAIL * contrast[0] * detailGain *
                                DetailSum(at.lambda, out.noise.data() + out.heightNoise[j]);
                }
                out.heights[GridIndex(s, t)] = sources.Relief(value[0]);
            }
        }
    }
}

void SectorTileBaker::BakeColor(SectorTiles& out, const EquirectImage& image, int32_t layer,
                                float noiseOffset) const {
    const int c = image.Channels();
    const int outChannels = SectorTiles::Channels(layer);
    std::vector<uint8_t>& pixels = out.Pixels[static_cast<size_t>(layer)];
    pixels.resize(static_cast<size_t>(tileSize) * static_cast<size_t>(tileSize) *
                  static_cast<size_t>(outChannels));
    const double rowAngle = image.RowAngle();
    out.colorAt.resize(static_cast<size_t>(tileSize));
    out.colorNoise.resize(static_cast<size_t>(tileSize));
    float value[3];
    float contrast[3];
    for (int t = 0; t < tileSize; ++t) {
        uint8_t* row = pixels.data() + static_cast<size_t>(tileSize - 1 - t) * static_cast<size_t>(tileSize) *
                                           static_cast<size_t>(outChannels);
        out.ClearNoise();
        for (int s = 0; s < tileSize; ++s) {
            const SectorTiles::Texel& texel = out.grid[GridIndex(s, t)];
            const auto j = static_cast<size_t>(s);
            image.Locate(texel.lat, texel.lon, texel.cosLat, texel.sigma, out.colorAt[j]);
            out.colorNoise[j] = AddDetailPoints(out, texel.dir, out.colorAt[j].lambda, rowAngle, noiseOffset);
        }
        EvaluateDetailPoints(out);
        for (int s = 0; s < tileSize; ++s) {
            const auto j = static_cast<size_t>(s);
            const EquirectImage::Footprint& at = out.colorAt[j];
            image.Sample(at, value);
            if (at.lambda < 0.0) {
                const float detail = detailGain * DetailSum(at.lambda, out.noise.data() + out.colorNoise[j]);
                image.LocalContrast(at, contrast);
                for (int k = 0; k < c; ++k) {
                    value[k] += contrast[k] * detail;
                }
            }
            for (int k = 0; k < outChannels; ++k) {
                row[static_cast<size_t>(s * outChannels + k)] = ToByte(value[std::min(k, c - 1)]);
            }
        }
    }
}

void SectorTileBaker::SharpenCoast(const SectorTiles::Texel& texel, float land, float* color) const {
    // Around the texel, a source pixel and a half away, the colour image's land and sea colours, told
    // apart by the polygons. The texel's colour is then moved along sea-to-land by the difference between
    // the land share the polygons give it and the share its colour suggests, so the image's texture stays.
    const EquirectImage& image = sources.color;
    const double dLat = COAST_PROBE * image.RowAngle();
    const double dLon = dLat / std::max(std::cos(texel.lat), 0.05);
    float landSum[3] = {0, 0, 0};
    float seaSum[3] = {0, 0, 0};
    int lands = 0;
    int seas = 0;
    float probe[3];
    auto landAt = [&](double lat, double lon) {
        return sources.land.IsLand(std::clamp(lat, -0.5 * std::numbers::pi, 0.5 * std::numbers::pi) * DEG,
                                   lon * DEG);
    };
    // Most texels are far from any coast: every probe on one side, the texel whole.
    bool seen[2] = {land >= 1.0f, land <= 0.0f};
    bool probeLand[9];
    for (int n = 0; n < 9; ++n) {
        if (n == 4) {
            continue;
        }
        probeLand[n] = landAt(texel.lat + (n / 3 - 1) * dLat, texel.lon + (n % 3 - 1) * dLon);
        seen[probeLand[n] ? 0 : 1] = true;
    }
    if (!seen[0] || !seen[1]) {
        return;
    }
    // A probe counts only where the image's pixels around it are all on its side, so a probe along the
    // coast (whose colour is the image's blend too) does not.
    const double pLat = dLat / COAST_PROBE;
    const double pLon = dLon / COAST_PROBE;
    for (int n = 0; n < 9; ++n) {
        if (n == 4) {
            continue;
        }
        const double lat = texel.lat + (n / 3 - 1) * dLat;
        const double lon = texel.lon + (n % 3 - 1) * dLon;
        const bool isLand = probeLand[n];
        if (landAt(lat + pLat, lon) != isLand || landAt(lat - pLat, lon) != isLand ||
            landAt(lat, lon + pLon) != isLand || landAt(lat, lon - pLon) != isLand) {
            continue;
        }
        image.Sample(std::clamp(lat, -0.5 * std::numbers::pi, 0.5 * std::numbers::pi), lon, 0.0, probe);
        float* sum = isLand ? landSum : seaSum;
        for (int k = 0; k < 3; ++k) {
            sum[k] += probe[k];
        }
        ++(isLand ? lands : seas);
    }
    if (lands == 0 || seas == 0) {
        return;
    }
    float axis[3];
    float along = 0.0f;
    float length2 = 0.0f;
    for (int k = 0; k < 3; ++k) {
        axis[k] = landSum[k] / static_cast<float>(lands) - seaSum[k] / static_cast<float>(seas);
        along += (color[k] - seaSum[k] / static_cast<float>(seas)) * axis[k];
        length2 += axis[k] * axis[k];
    }
    // Land and sea of nearly one colour have no coast to sharpen.
    if (length2 < COAST_MIN_CONTRAST * COAST_MIN_CONTRAST) {
        return;
    }
    const float shown = std::clamp(along / length2, 0.0f, 1.0f);
    for (int k = 0; k < 3; ++k) {
        color[k] += (land - shown) * axis[k];
    }
}

void SectorTileBaker::BakeNormal(SectorTiles& out) const {
    std::vector<uint8_t>& pixels = out.Pixels[SectorLayer::Normal];
    pixels.resize(static_cast<size_t>(tileSize) * static_cast<size_t>(tileSize) * 3);
    const double relief = sources.Spec().ReliefScale;
    for (int t = 0; t < tileSize; ++t) {
        uint8_t* row =
            pixels.data() + static_cast<size_t>(tileSize - 1 - t) * static_cast<size_t>(tileSize) * 3;
        for (int s = 0; s < tileSize; ++s) {
            // Central differences over the neighbouring texels, as slopes along the sphere: the tangent and
            // bitangent of the sector mesh follow +a and +b.
            const glm::dvec3& east = out.grid[GridIndex(s + 1, t)].dir;
            const glm::dvec3& west = out.grid[GridIndex(s - 1, t)].dir;
            const glm::dvec3& north = out.grid[GridIndex(s, t + 1)].dir;
            const glm::dvec3& south = out.grid[GridIndex(s, t - 1)].dir;
            const double da = glm::length(east - west);
            const double db = glm::length(north - south);
            const double gx =
                relief * (out.heights[GridIndex(s + 1, t)] - out.heights[GridIndex(s - 1, t)]) / da;
            const double gy =
                relief * (out.heights[GridIndex(s, t + 1)] - out.heights[GridIndex(s, t - 1)]) / db;
            // Deep below the sources' resolution a slope comes mostly from magnified compression blocks
            // and grain; limiting it keeps the shading from turning into stripes.
            const double g = std::sqrt(gx * gx + gy * gy);
            double limit = g > MAX_SLOPE ? MAX_SLOPE / g : 1.0;
            // Water is flat where the polygons say so: a coast's rise must not tilt the glint of the
            // water texels beside it into a bright rim.
            if (!out.landCover.empty()) {
                limit *= out.landCover[static_cast<size_t>(t) * static_cast<size_t>(tileSize) +
                                       static_cast<size_t>(s)];
            }
            const glm::dvec3 n = glm::normalize(glm::dvec3(-gx * limit, -gy * limit, 1.0));
            row[3 * s] = ToByte(static_cast<float>(n.x * 0.5 + 0.5));
            row[3 * s + 1] = ToByte(static_cast<float>(n.y * 0.5 + 0.5));
            row[3 * s + 2] = ToByte(static_cast<float>(n.z * 0.5 + 0.5));
        }
    }
}

void SectorTileBaker::BakeLandCover(const SectorKey& key, SectorTiles& out) const {
    out.landCover.resize(static_cast<size_t>(tileSize) * static_cast<size_t>(tileSize));
    constexpr double STEP = 1.0 / LAND_SAMPLES;
    for (int t = 0; t < tileSize; ++t) {
        for (int s = 0; s < tileSize; ++s) {
            // Most texels lie wholly on one side, which the cells around them tell without any edge.
            const SectorTiles::Texel& texel = out.grid[GridIndex(s, t)];
            const double dLon = texel.sigma / std::max(std::cos(texel.lat), 1e-6);
            const LatLonBox around{texel.lat - texel.sigma, texel.lat + texel.sigma, texel.lon - dLon,
                                   texel.lon + dLon, false};
            const LandMask::Cover cover = sources.land.Over(around);
            float& share = out.landCover[static_cast<size_t>(t) * static_cast<size_t>(tileSize) +
                                         static_cast<size_t>(s)];
            if (cover != LandMask::Cover::Mixed) {
                share = cover == LandMask::Cover::Land ? 1.0f : 0.0f;
                continue;
            }
            int land = 0;
            for (int j = 0; j < LAND_SAMPLES; ++j) {
                for (int i = 0; i < LAND_SAMPLES; ++i) {
                    const glm::dvec2 p =
                        FacePoint(key, tileSize, s + (i + 0.5) * STEP - 0.5, t + (j + 0.5) * STEP - 0.5);
                    double lat = 0.0;
                    double lon = 0.0;
                    ToLatLon(Direction(key.side, p.x, p.y), lat, lon);
                    land += sources.land.IsLand(lat * DEG, lon * DEG) ? 1 : 0;
                }
            }
            share = static_cast<float>(land) / (LAND_SAMPLES * LAND_SAMPLES);
        }
    }
}

void SectorTileBaker::BakeSpec(SectorTiles& out) const {
    const EquirectImage& image = sources.water;
    std::vector<uint8_t>& pixels = out.Pixels[SectorLayer::Spec];
    pixels.resize(static_cast<size_t>(tileSize) * static_cast<size_t>(tileSize));
    const bool exact = !sources.land.Empty();
    const double rowAngle = image.RowAngle();
    EquirectImage::Footprint at;
    float value[3];
    float contrast[3];
    for (int t = 0; t < tileSize; ++t) {
        uint8_t* row = pixels.data() + static_cast<size_t>(tileSize - 1 - t) * static_cast<size_t>(tileSize);
        for (int s = 0; s < tileSize; ++s) {
            if (exact) {
                // The polygons' coast at this tile's own resolution: red is the land's share of the texel.
                row[s] = ToByte(out.landCover[static_cast<size_t>(t) * static_cast<size_t>(tileSize) +
                                              static_cast<size_t>(s)]);
                continue;
            }
            const SectorTiles::Texel& texel = out.grid[GridIndex(s, t)];
            image.Locate(texel.lat, texel.lon, texel.cosLat, texel.sigma, at);
            const double lambda = image.Sample(at, value);
            float water = value[0];
            if (lambda < 0.0) {
                // Below the mask's resolution the coast sharpens, along a line that noise makes ragged.
                image.LocalContrast(at, contrast);
                const float detail = detailGain * Detail(texel.dir, lambda, rowAngle, NOISE_OFFSET_WATER);
                const auto sharpness = static_cast<float>(std::min(std::exp2(-lambda), MAX_COAST_SHARPNESS));
                water = (water - 0.5f + contrast[0] * detail) * sharpness + 0.5f;
            }
            row[s] = ToByte(1.0f - std::clamp(water, 0.0f, 1.0f));
        }
    }
}

void SectorTileBaker::Region(const SectorKey& key, LatLonBox& box, double& sigmaMax) const {
    const glm::dvec2 lo = TexelFacePoint(key, tileSize, -1, -1);
    const glm::dvec2 hi = TexelFacePoint(key, tileSize, tileSize, tileSize);
    // The texel footprint is largest nearest the face's centre.
    const double u = std::clamp(0.0, lo.x, hi.x);
    const double v = std::clamp(0.0, lo.y, hi.y);
    const double q = 1.0 + u * u + v * v;
    const double texelStep = 2.0 / static_cast<double>(int64_t{1} << key.lod) / (tileSize - 1);
    sigmaMax = std::sqrt(std::sqrt((1.0 + v * v) * (1.0 + u * u))) / q * texelStep;

    // Latitude and longitude have no extremes inside a region but at a pole, so the border decides them.
    box.latLo = 0.5 * std::numbers::pi;
    box.latHi = -0.5 * std::numbers::pi;
    box.allLongitudes = false;
    double previous = 0.0;
    double unwrapped = 0.0;
    bool first = true;
    auto visit = [&](int s, int t) {
        const glm::dvec2 p = TexelFacePoint(key, tileSize, s, t);
        double lat = 0.0;
        double lon = 0.0;
        ToLatLon(Direction(key.side, p.x, p.y), lat, lon);
        box.latLo = std::min(box.latLo, lat);
        box.latHi = std::max(box.latHi, lat);
        if (first) {
            unwrapped = lon;
            box.lonLo = box.lonHi = lon;
            first = false;
        } else {
            double step = lon - previous;
            step -= 2.0 * std::numbers::pi * std::round(step / (2.0 * std::numbers::pi));
            unwrapped += step;
            box.lonLo = std::min(box.lonLo, unwrapped);
            box.lonHi = std::max(box.lonHi, unwrapped);
        }
        previous = lon;
    };
    for (int s = -1; s <= tileSize; ++s) {
        visit(s, -1);
    }
    for (int t = 0; t <= tileSize; ++t) {
        visit(tileSize, t);
    }
    for (int s = tileSize - 1; s >= -1; --s) {
        visit(s, tileSize);
    }
    for (int t = tileSize - 1; t >= 0; --t) {
        visit(-1, t);
    }
    const bool holdsPole =
        (key.side == 0 || key.side == 4) && lo.x <= 0.0 && hi.x >= 0.0 && lo.y <= 0.0 && hi.y >= 0.0;
    if (holdsPole) {
        box.allLongitudes = true;
        (key.side == 0 ? box.latHi : box.latLo) = (key.side == 0 ? 0.5 : -0.5) * std::numbers::pi;
    }
}

SectorDataFlags SectorTileBaker::Classify(const SectorKey& key) const {
    LatLonBox box;
    double sigmaMax = 0.0;
    Region(key, box, sigmaMax);
    const PlanetTileSpec& spec = sources.Spec();
    float lo[3];
    float hi[3];
    // Every texel lies in [lo - reach, hi + reach] per channel; the layer is uniform when that fits the
    // tolerance around the target bytes.
    auto within = [&](const EquirectImage& image, const std::array<int, 3>& target, int tolerance) {
        image.RangeOver(box, sigmaMax, lo, hi);
        for (int k = 0; k < image.Channels(); ++k) {
            const double reach = DETAIL_REACH * (hi[k] - lo[k]);
            const double least = (lo[k] - reach) * 255.0;
            const double most = (hi[k] + reach) * 255.0;
            const int t = target[static_cast<size_t>(k)];
            if (least < t - tolerance || most > t + tolerance) {
                return false;
            }
        }
        return true;
    };
    SectorDataFlags flags = SectorDataFlags::Default;
    if (spec.Layers()[SectorLayer::Rgb] && within(sources.color, DefaultColorBytes(spec), COLOR_TOLERANCE)) {
        flags |= SectorDataFlags::Dif;
    }
    if (spec.Layers()[SectorLayer::Normal]) {
        sources.height.RangeOver(box, sigmaMax, lo, hi);
        if (sources.Relief(hi[0]) == sources.Relief(lo[0])) {
            flags |= SectorDataFlags::Nrm;
        }
    }
    if (spec.Layers()[SectorLayer::Spec] && !sources.land.Empty()) {
        const LandMask::Cover cover = sources.land.Over(box);
        if (cover == LandMask::Cover::Water) {
            flags |= SectorDataFlags::SpcWatter;
        } else if (cover == LandMask::Cover::Land) {
            flags |= SectorDataFlags::SpcLand;
        }
    } else if (spec.Layers()[SectorLayer::Spec]) {
        sources.water.RangeOver(box, sigmaMax, lo, hi);
        const double reach = DETAIL_REACH * (hi[0] - lo[0]);
        const double xLo = lo[0] - reach - 0.5;
        const double xHi = hi[0] + reach - 0.5;
        // Sharpening by 1 up to MAX_COAST_SHARPNESS moves values away from the middle, so the extremes are
        // at its ends.
        const double waterLeast = std::clamp(std::min(xLo, xLo * MAX_COAST_SHARPNESS) + 0.5, 0.0, 1.0);
        const double waterMost = std::clamp(std::max(xHi, xHi * MAX_COAST_SHARPNESS) + 0.5, 0.0, 1.0);
        if ((1.0 - waterLeast) * 255.0 <= MASK_TOLERANCE) {
            flags |= SectorDataFlags::SpcWatter;
        } else if (waterMost * 255.0 <= MASK_TOLERANCE) {
            flags |= SectorDataFlags::SpcLand;
        }
    }
    if (spec.Layers()[SectorLayer::Night]) {
        const platform::Color& dark = SectorFileItem::C_NIG_DEF;
        if (within(sources.night, {ToByte(dark.r), ToByte(dark.g), ToByte(dark.b)}, COLOR_TOLERANCE)) {
            flags |= SectorDataFlags::Nig;
        }
    }
    if (spec.Layers()[SectorLayer::Clouds] && within(sources.clouds, {0, 0, 0}, MASK_TOLERANCE)) {
        flags |= SectorDataFlags::Cld;
    }
    return flags;
}

void SectorTileBaker::Bake(const SectorKey& key, const SectorLayerSet& want, SectorTiles& out) const {
    out.Size = tileSize;
    const SectorLayerSet& uses = sources.Spec().Layers();
    for (size_t layer = 0; layer < out.Baked.size(); ++layer) {
        out.Baked[layer] = want[layer] && uses[layer];
    }
    if (std::none_of(out.Baked.begin(), out.Baked.end(), [](bool b) { return b; })) {
        return;
    }
    if (sources.color.RangesOnly()) {
        throw std::logic_error("sources made to classify sectors cannot bake them");
    }
    BuildGrid(key, out);
    if (!sources.land.Empty() &&
        (out.Baked[SectorLayer::Spec] || out.Baked[SectorLayer::Rgb] || out.Baked[SectorLayer::Normal])) {
        BakeLandCover(key, out);
    } else {
        // The scratch may come from another planet's sector.
        out.landCover.clear();
    }
    if (out.Baked[SectorLayer::Rgb] || out.Baked[SectorLayer::Normal]) {
        BakeSurface(out);
    }
    for (int32_t layer = 0; layer < SECTOR_LAYER_COUNT; ++layer) {
        if (!out.Baked[static_cast<size_t>(layer)]) {
            continue;
        }
        switch (static_cast<SectorLayer>(layer)) {
            case SectorLayer::Rgb:
                break;
            case SectorLayer::Normal:
                BakeNormal(out);
                break;
            case SectorLayer::Spec:
                BakeSpec(out);
                break;
            case SectorLayer::Night:
                BakeColor(out, sources.night, layer, NOISE_OFFSET_NIGHT);
                break;
            case SectorLayer::Clouds:
                BakeColor(out, sources.clouds, layer, NOISE_OFFSET_CLOUDS);
                break;
        }
    }
}

}  // namespace planet
