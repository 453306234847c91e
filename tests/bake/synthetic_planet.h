#pragma once

// Small equirectangular source images made by the tests themselves: a smooth planet (every layer a smooth
// function of the direction, for mapping and seam checks) and a checkerboard continent on an ocean (for the
// uniform-layer flags). Column 0 is longitude -180, row 0 latitude +90, pixel centres at +0.5.

#include "data/sector_file_item.h"
#include "planet-tiles/bake/equirect_image.h"
#include "planet-tiles/bake/planet_sources.h"
#include "platform/io/png_file.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

namespace planet::testing {

struct Direction3 {
    double x;
    double y;
    double z;
};

// dir(lat, lon) = (-cos lat sin lon, sin lat, cos lat cos lon), degrees in.
inline Direction3 DirOf(double latDeg, double lonDeg) {
    const double lat = latDeg * std::numbers::pi / 180.0;
    const double lon = lonDeg * std::numbers::pi / 180.0;
    return {-std::cos(lat) * std::sin(lon), std::sin(lat), std::cos(lat) * std::cos(lon)};
}

inline uint8_t Byte(double v) {
    return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L));
}

// A planet's five source images as functions of (lat, lon) in degrees, `channels` bytes each.
struct SourceFunctions {
    std::function<std::array<uint8_t, 3>(double, double)> color;
    std::function<uint8_t(double, double)> height;
    std::function<uint8_t(double, double)> water;
    std::function<std::array<uint8_t, 3>(double, double)> night;
    std::function<uint8_t(double, double)> clouds;
};

inline double PixelLon(int x, int width) {
    return (x + 0.5) / width * 360.0 - 180.0;
}
inline double PixelLat(int y, int height) {
    return 90.0 - (y + 0.5) / height * 180.0;
}

template <typename F>
std::vector<uint8_t> Raster(int width, int height, int channels, F&& f) {
    std::vector<uint8_t> out;
    out.reserve(static_cast<size_t>(width) * static_cast<size_t>(height) * static_cast<size_t>(channels));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            f(PixelLat(y, height), PixelLon(x, width), out);
        }
    }
    return out;
}

struct SyntheticRasters {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> color;   // RGB
    std::vector<uint8_t> relief;  // grey
    std::vector<uint8_t> water;   // grey, white = water
    std::vector<uint8_t> night;   // RGB
    std::vector<uint8_t> clouds;  // grey coverage
};

inline SyntheticRasters MakeRasters(const SourceFunctions& f, int width, int height) {
    SyntheticRasters r;
    r.width = width;
    r.height = height;
    auto rgb = [](const std::function<std::array<uint8_t, 3>(double, double)>& g) {
        return [&g](double lat, double lon, std::vector<uint8_t>& out) {
            const auto c = g(lat, lon);
            out.insert(out.end(), c.begin(), c.end());
        };
    };
    auto grey = [](const std::function<uint8_t(double, double)>& g) {
        return [&g](double lat, double lon, std::vector<uint8_t>& out) { out.push_back(g(lat, lon)); };
    };
    r.color = Raster(width, height, 3, rgb(f.color));
    r.relief = Raster(width, height, 1, grey(f.height));
    r.water = Raster(width, height, 1, grey(f.water));
    r.night = Raster(width, height, 3, rgb(f.night));
    r.clouds = Raster(width, height, 1, grey(f.clouds));
    return r;
}

// Every layer a smooth function of the direction, so seams and corners can be compared tightly.
inline SourceFunctions SmoothPlanet() {
    SourceFunctions f;
    f.color = [](double lat, double lon) {
        const Direction3 d = DirOf(lat, lon);
        return std::array<uint8_t, 3>{Byte(128 + 60 * d.x), Byte(128 + 60 * d.y), Byte(128 + 60 * d.z)};
    };
    f.height = [](double lat, double lon) {
        const Direction3 d = DirOf(lat, lon);
        return Byte(128 + 60 * (d.x * d.y + d.z));
    };
    f.water = [](double lat, double lon) { return Byte(128 + 100 * DirOf(lat, lon).y); };
    f.night = [](double lat, double lon) {
        const Direction3 d = DirOf(lat, lon);
        return std::array<uint8_t, 3>{Byte(140 + 60 * d.x), Byte(140 + 60 * d.z), Byte(100)};
    };
    f.clouds = [](double lat, double lon) { return Byte(128 + 80 * DirOf(lat, lon).z); };
    return f;
}

// A continent of 30-degree checkerboard cells (every other cell land) within 60 degrees of latitude and
// longitude 0, on an ocean of the planet's default colour; flat ocean floor, raised land; night lights in
// one land cell; a cloud band at 30..50 degrees north.
inline bool CheckerLand(double lat, double lon) {
    if (std::abs(lat) >= 60.0 || std::abs(lon) >= 60.0) {
        return false;
    }
    const int cell = static_cast<int>(std::floor(lat / 30.0)) + static_cast<int>(std::floor(lon / 30.0));
    return cell % 2 == 0;
}

// Deterministic texture: -20..20 from the position.
inline int Grain(double lat, double lon) {
    auto h =
        static_cast<uint32_t>(std::lround(lat * 100.0) * 73856093L ^ std::lround(lon * 100.0) * 19349663L);
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return static_cast<int>(h % 41u) - 20;
}

inline SourceFunctions CheckerPlanet() {
    SourceFunctions f;
    f.color = [](double lat, double lon) {
        if (!CheckerLand(lat, lon)) {
            const platform::Color& c = SectorFileItem::C_DIF_DEF;
            return std::array<uint8_t, 3>{Byte(c.r * 255), Byte(c.g * 255), Byte(c.b * 255)};
        }
        return std::array<uint8_t, 3>{Byte(170 + Grain(lat, lon)), Byte(140 + Grain(lon, lat)), 70};
    };
    f.height = [](double lat, double lon) {
        return CheckerLand(lat, lon) ? Byte(180 + 40 * std::cos(lat / 7.0)) : Byte(0);
    };
    f.water = [](double lat, double lon) { return CheckerLand(lat, lon) ? Byte(0) : Byte(255); };
    f.night = [](double lat, double lon) {
        const bool lit = lat > 5.0 && lat < 25.0 && lon > 5.0 && lon < 25.0;
        return lit ? std::array<uint8_t, 3>{250, 220, 150} : std::array<uint8_t, 3>{0, 0, 0};
    };
    f.clouds = [](double lat, double) { return lat > 30.0 && lat < 50.0 ? Byte(220) : Byte(0); };
    return f;
}

inline PlanetSources MakeSources(const SyntheticRasters& r) {
    return PlanetSources(
        SourceID::Earth, EquirectImage(r.width, r.height, 3, r.color),
        EquirectImage(r.width, r.height, 1, r.relief), EquirectImage(r.width, r.height, 1, r.water),
        EquirectImage(r.width, r.height, 3, r.night), EquirectImage(r.width, r.height, 1, r.clouds));
}

// The rasters as the Earth's source files (PNG) in `dir`; clouds as white with coverage in alpha.
inline void WriteEarthSources(const SyntheticRasters& r, const std::string& dir) {
    auto expand = [](const std::vector<uint8_t>& grey) {
        std::vector<uint8_t> out;
        out.reserve(grey.size() * 3);
        for (uint8_t v : grey) {
            out.insert(out.end(), {v, v, v});
        }
        return out;
    };
    std::vector<uint8_t> clouds;
    for (uint8_t v : r.clouds) {
        clouds.insert(clouds.end(), {255, 255, 255, v});
    }
    using platform::RowOrder;
    platform::WritePng(dir + "/earth-blue-marble.png", r.width, r.height, 3, r.color, RowOrder::TopDown);
    platform::WritePng(dir + "/earth-topology.png", r.width, r.height, 3, expand(r.relief),
                       RowOrder::TopDown);
    platform::WritePng(dir + "/earth-water.png", r.width, r.height, 3, expand(r.water), RowOrder::TopDown);
    platform::WritePng(dir + "/earth-night.png", r.width, r.height, 3, r.night, RowOrder::TopDown);
    platform::WritePng(dir + "/clouds.png", r.width, r.height, 4, clouds, RowOrder::TopDown);
}

// Bilinear value of a raster at (lat, lon) in degrees, wrapping in longitude and clamping in latitude: what
// "the source at that latitude and longitude" is.
inline double Bilinear(const std::vector<uint8_t>& pixels, int width, int height, int channels, int channel,
                       double latDeg, double lonDeg) {
    const double x = (lonDeg + 180.0) / 360.0 * width - 0.5;
    const double y = (90.0 - latDeg) / 180.0 * height - 0.5;
    const double fx = x - std::floor(x);
    const double fy = y - std::floor(y);
    auto at = [&](int64_t px, int64_t py) {
        px = ((px % width) + width) % width;
        py = std::clamp<int64_t>(py, 0, height - 1);
        return static_cast<double>(pixels[static_cast<size_t>((py * width + px) * channels + channel)]);
    };
    const auto x0 = static_cast<int64_t>(std::floor(x));
    const auto y0 = static_cast<int64_t>(std::floor(y));
    const double top = at(x0, y0) * (1 - fx) + at(x0 + 1, y0) * fx;
    const double bottom = at(x0, y0 + 1) * (1 - fx) + at(x0 + 1, y0 + 1) * fx;
    return top * (1 - fy) + bottom * fy;
}

}  // namespace planet::testing
