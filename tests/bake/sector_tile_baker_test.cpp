#include "planet-tiles/bake/sector_tile_baker.h"

#include "synthetic_planet.h"

#include "data/sector_file_item.h"
#include "data/sector_key.h"
#include "planet-tiles/bake/jpeg_encoder.h"
#include "support/temp_folder.h"

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <random>
#include <numbers>
#include <tuple>
#include <vector>

namespace planet {
namespace {

using testing::Bilinear;
using testing::CheckerPlanet;
using testing::MakeRasters;
using testing::MakeSources;
using testing::SmoothPlanet;
using testing::SyntheticRasters;

constexpr double DEG = 180.0 / std::numbers::pi;

std::vector<SectorKey> AllSectors(int lod) {
    std::vector<SectorKey> keys;
    const int n = 1 << lod;
    for (int side = 0; side < 6; ++side) {
        for (int y = 0; y < n; ++y) {
            for (int x = 0; x < n; ++x) {
                keys.push_back({side, lod, x, y});
            }
        }
    }
    return keys;
}

constexpr SectorLayerSet ALL{true, true, true, true, true};

// Byte of channel k of texel (s, t) (t from the bottom) of a baked layer.
int Texel(const SectorTiles& tiles, int32_t layer, int s, int t, int k = 0) {
    const int c = SectorTiles::Channels(layer);
    const size_t row = static_cast<size_t>(tiles.Size - 1 - t);
    return tiles.Pixels[static_cast<size_t>(
        layer)][(row * static_cast<size_t>(tiles.Size) + static_cast<size_t>(s)) * static_cast<size_t>(c) +
                static_cast<size_t>(k)];
}

TEST(SectorTileBaker, CornerTexelsLieOnTheSectorMeshCorners) {
    for (const SectorKey& key :
         {SectorKey{0, 0, 0, 0}, SectorKey{3, 2, 1, 3}, SectorKey{5, 4, 15, 0}, SectorKey{1, 9, 300, 511}}) {
        const SectorFaceRange r = FaceRange(key.lod, key.lodx, key.lody);
        const glm::dvec2 lo = SectorTileBaker::TexelFacePoint(key, 256, 0, 0);
        const glm::dvec2 hi = SectorTileBaker::TexelFacePoint(key, 256, 255, 255);
        EXPECT_NEAR(lo.x, r.uLo, 1e-6);
        EXPECT_NEAR(lo.y, r.vLo, 1e-6);
        EXPECT_NEAR(hi.x, r.uHi, 1e-6);
        EXPECT_NEAR(hi.y, r.vHi, 1e-6);
        for (const glm::dvec2& p : {lo, hi}) {
            const glm::vec3 mesh = SpherePoint(key.side, static_cast<float>(p.x), static_cast<float>(p.y));
            const glm::dvec3 dir = SectorTileBaker::Direction(key.side, p.x, p.y);
            EXPECT_NEAR(glm::length(glm::dvec3(mesh) - dir), 0.0, 1e-6) << key.side;
        }
    }
}

TEST(SectorTileBaker, LatitudeAndLongitudeConventions) {
    struct Case {
        double lat;
        double lon;
        glm::dvec3 dir;
    };
    const Case cases[] = {{0, 0, {0, 0, 1}},  {0, 90, {-1, 0, 0}},  {0, -90, {1, 0, 0}},
                          {90, 0, {0, 1, 0}}, {-90, 0, {0, -1, 0}}, {0, 180, {0, 0, -1}}};
    for (const Case& c : cases) {
        const glm::dvec3 d = SectorTileBaker::FromLatLon(c.lat / DEG, c.lon / DEG);
        EXPECT_NEAR(glm::length(d - c.dir), 0.0, 1e-12) << c.lat << "," << c.lon;
    }
    for (double lat : {-80.0, -10.0, 0.0, 33.0, 89.0}) {
        for (double lon : {-179.0, -45.0, 0.0, 120.0}) {
            double la = 0;
            double lo = 0;
            SectorTileBaker::ToLatLon(SectorTileBaker::FromLatLon(lat / DEG, lon / DEG), la, lo);
            EXPECT_NEAR(la * DEG, lat, 1e-9);
            EXPECT_NEAR(lo * DEG, lon, 1e-9);
        }
    }
}

// The corner texels hold the source at the corners' latitude and longitude, found here from the engine's
// own sector corners.
TEST(SectorTileBaker, CornerTexelsEqualTheSourceAtTheirLatitudeAndLongitude) {
    const SyntheticRasters r = MakeRasters(SmoothPlanet(), 512, 256);
    const PlanetSources sources = MakeSources(r);
    const SectorTileBaker baker(sources, 32);
    SectorTiles tiles;
    for (int lod = 0; lod <= 3; ++lod) {
        for (const SectorKey& key : AllSectors(lod)) {
            baker.Bake(key, ALL, tiles);
            std::array<glm::vec3, 4> corners;
            const SectorFaceRange f = FaceRange(key.lod, key.lodx, key.lody);
            corners = {SpherePoint(key.side, f.uLo, f.vLo), SpherePoint(key.side, f.uHi, f.vLo),
                       SpherePoint(key.side, f.uLo, f.vHi), SpherePoint(key.side, f.uHi, f.vHi)};
            const int st[4][2] = {{0, 0}, {31, 0}, {0, 31}, {31, 31}};
            for (int i = 0; i < 4; ++i) {
                const glm::vec3& d = corners[static_cast<size_t>(i)];
                const double lat = std::asin(d.y) * DEG;
                const double lon = std::atan2(-d.x, d.z) * DEG;
                const int s = st[i][0];
                const int t = st[i][1];
                for (int k = 0; k < 3; ++k) {
                    EXPECT_NEAR(Texel(tiles, 0, s, t, k), Bilinear(r.color, 512, 256, 3, k, lat, lon), 3.0)
                        << "side " << key.side << " lod " << lod << " corner " << i;
                }
                EXPECT_NEAR(Texel(tiles, 3, s, t, 0), Bilinear(r.night, 512, 256, 3, 0, lat, lon), 3.0);
                EXPECT_NEAR(Texel(tiles, 4, s, t), Bilinear(r.clouds, 512, 256, 1, 0, lat, lon), 3.0);
                // The specular layer is the inverted water mask while the texels are coarser than it.
                if (lod <= 1) {
                    EXPECT_NEAR(Texel(tiles, 2, s, t), 255.0 - Bilinear(r.water, 512, 256, 1, 0, lat, lon),
                                3.0);
                }
            }
        }
    }
}

// The world normal a texel of a normal tile stands for, in the sector mesh's tangent frame.
glm::dvec3 WorldNormal(const SectorTiles& tiles, const SectorKey& key, int s, int t) {
    const int size = tiles.Size;
    auto dir = [&](int ss, int tt) {
        const glm::dvec2 p = SectorTileBaker::TexelFacePoint(key, size, ss, tt);
        return SectorTileBaker::Direction(key.side, p.x, p.y);
    };
    const glm::dvec3 n = dir(s, t);
    const glm::dvec3 tangent = glm::normalize(dir(s + 1, t) - dir(s - 1, t));
    const glm::dvec3 bitangent = glm::normalize(dir(s, t + 1) - dir(s, t - 1));
    const glm::dvec3 ts(Texel(tiles, 1, s, t, 0) / 127.5 - 1.0, Texel(tiles, 1, s, t, 1) / 127.5 - 1.0,
                        Texel(tiles, 1, s, t, 2) / 127.5 - 1.0);
    return glm::normalize(ts.x * tangent + ts.y * bitangent + ts.z * n);
}

// Every border texel of every sector of a level, across all faces, agrees with each other border texel at
// the same place: the same bytes for the colour-like layers, the same world normal for the normal layer.
TEST(SectorTileBaker, NeighbouringTilesAgreeAlongSharedEdgesAcrossFaces) {
    const SyntheticRasters r = MakeRasters(SmoothPlanet(), 512, 256);
    const PlanetSources sources = MakeSources(r);
    const int size = 16;
    const SectorTileBaker baker(sources, size);
    for (int lod : {1, 2}) {
        struct Seen {
            std::array<int, 10> bytes;
            glm::dvec3 normal;
            SectorKey key;
        };
        std::map<std::tuple<int64_t, int64_t, int64_t>, std::vector<Seen>> places;
        SectorTiles tiles;
        for (const SectorKey& key : AllSectors(lod)) {
            baker.Bake(key, ALL, tiles);
            for (int s = 0; s < size; ++s) {
                for (int t = 0; t < size; ++t) {
                    if (s != 0 && t != 0 && s != size - 1 && t != size - 1) {
                        continue;
                    }
                    const glm::dvec2 p = SectorTileBaker::TexelFacePoint(key, size, s, t);
                    const glm::dvec3 d = SectorTileBaker::Direction(key.side, p.x, p.y);
                    const auto place = std::make_tuple(std::llround(d.x * 1e7), std::llround(d.y * 1e7),
                                                       std::llround(d.z * 1e7));
                    Seen seen{{Texel(tiles, 0, s, t, 0), Texel(tiles, 0, s, t, 1), Texel(tiles, 0, s, t, 2),
                               Texel(tiles, 2, s, t), Texel(tiles, 3, s, t, 0), Texel(tiles, 3, s, t, 1),
                               Texel(tiles, 3, s, t, 2), Texel(tiles, 4, s, t), 0, 0},
                              WorldNormal(tiles, key, s, t),
                              key};
                    places[place].push_back(seen);
                }
            }
        }
        int acrossFaces = 0;
        for (const auto& [place, seen] : places) {
            // The sphere is closed: every border texel is some other sector's border texel too.
            EXPECT_GE(seen.size(), 2u);
            for (size_t i = 1; i < seen.size(); ++i) {
                acrossFaces += seen[i].key.side != seen[0].key.side ? 1 : 0;
                for (size_t b = 0; b < seen[i].bytes.size(); ++b) {
                    EXPECT_LE(std::abs(seen[i].bytes[b] - seen[0].bytes[b]), 1)
                        << "lod " << lod << " sides " << seen[0].key.side << "/" << seen[i].key.side
                        << " byte " << b;
                }
                EXPECT_GT(glm::dot(seen[i].normal, seen[0].normal), std::cos(0.03))
                    << "lod " << lod << " sides " << seen[0].key.side << "/" << seen[i].key.side;
            }
        }
        // The twelve cube edges, each lined by 2^lod sectors on both faces.
        EXPECT_GE(acrossFaces, 12 * (1 << lod) * (size - 2));
    }
}

// A flagged layer's tile would be uniform: the flags come from the sources alone, and the tiles baked
// anyway must agree with them. Over the ocean, far from the continent, everything is flagged.
TEST(SectorTileBaker, UniformFlagsMatchTheTiles) {
    const SyntheticRasters r = MakeRasters(CheckerPlanet(), 512, 256);
    const PlanetSources sources = MakeSources(r);
    const SectorTileBaker baker(sources, 32);
    const std::array<int, 3> ocean = SectorTileBaker::DefaultColorBytes(sources.Spec());
    const platform::Color& dark = SectorFileItem::C_NIG_DEF;
    const std::array<int, 3> night{testing::Byte(dark.r * 255), testing::Byte(dark.g * 255),
                                   testing::Byte(dark.b * 255)};
    std::map<SectorDataFlags, int> counts;
    SectorTiles tiles;
    for (int lod = 0; lod <= 3; ++lod) {
        for (const SectorKey& key : AllSectors(lod)) {
            const SectorDataFlags flags = baker.Classify(key);
            baker.Bake(key, ALL, tiles);
            auto uniform = [&](int32_t layer, std::array<int, 3> target, int tolerance) {
                for (int s = 0; s < 32; ++s) {
                    for (int t = 0; t < 32; ++t) {
                        for (int k = 0; k < SectorTiles::Channels(layer); ++k) {
                            if (std::abs(Texel(tiles, layer, s, t, k) - target[static_cast<size_t>(k)]) >
                                tolerance) {
                                return false;
                            }
                        }
                    }
                }
                return true;
            };
            const std::string where = "side " + std::to_string(key.side) + " lod " + std::to_string(lod) +
                                      " x " + std::to_string(key.lodx) + " y " + std::to_string(key.lody);
            if (HasAnyFlag(flags, SectorDataFlags::Dif)) {
                EXPECT_TRUE(uniform(0, ocean, SectorTileBaker::COLOR_TOLERANCE)) << where;
            }
            if (HasAnyFlag(flags, SectorDataFlags::Nrm)) {
                EXPECT_TRUE(uniform(1, {128, 128, 255}, 1)) << where;
            }
            if (HasAnyFlag(flags, SectorDataFlags::SpcWatter)) {
                EXPECT_TRUE(uniform(2, {0, 0, 0}, SectorTileBaker::MASK_TOLERANCE)) << where;
            }
            if (HasAnyFlag(flags, SectorDataFlags::SpcLand)) {
                EXPECT_TRUE(uniform(2, {255, 0, 0}, SectorTileBaker::MASK_TOLERANCE)) << where;
            }
            EXPECT_FALSE(HasAnyFlag(flags, SectorDataFlags::SpcWatter) &&
                         HasAnyFlag(flags, SectorDataFlags::SpcLand));
            if (HasAnyFlag(flags, SectorDataFlags::Nig)) {
                EXPECT_TRUE(uniform(3, night, SectorTileBaker::COLOR_TOLERANCE)) << where;
            }
            if (HasAnyFlag(flags, SectorDataFlags::Cld)) {
                EXPECT_TRUE(uniform(4, {0, 0, 0}, SectorTileBaker::MASK_TOLERANCE)) << where;
            }
            for (SectorDataFlags f :
                 {SectorDataFlags::SpcWatter, SectorDataFlags::SpcLand, SectorDataFlags::Dif,
                  SectorDataFlags::Nrm, SectorDataFlags::Nig, SectorDataFlags::Cld}) {
                counts[f] += HasAnyFlag(flags, f) ? 1 : 0;
            }
        }
    }
    for (const auto& [flag, count] : counts) {
        EXPECT_GT(count, 0) << "flag " << static_cast<int>(flag) << " never set";
    }
    // The southern half of the far side (its top row: the face runs upside down) holds neither land nor
    // lights nor clouds: header-only.
    for (int x = 0; x < 2; ++x) {
        SectorFileItem item;
        item.dataflags = SectorTileBaker::RecordFlags(sources.Spec(), baker.Classify({5, 1, x, 0}));
        item.CalcOnlyHeader();
        EXPECT_TRUE(item.onlyHeader) << x;
    }
    // A sector across the continent's coast keeps both its specular and its colour layer.
    const SectorDataFlags coast = baker.Classify({2, 1, 0, 0});
    EXPECT_FALSE(
        HasAnyFlag(coast, SectorDataFlags::SpcWatter | SectorDataFlags::SpcLand | SectorDataFlags::Dif));
}

// At the coarsest level each texel covers many source pixels: one-pixel stripes average out instead of
// aliasing into a pattern.
TEST(SectorTileBaker, CoarseTexelsAverageTheirFootprint) {
    const int w = 1024;
    const int h = 512;
    std::vector<uint8_t> stripes(static_cast<size_t>(w * h * 3));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            for (int k = 0; k < 3; ++k) {
                stripes[static_cast<size_t>((y * w + x) * 3 + k)] = (x % 2 == 0) != (y % 2 == 0) ? 255 : 0;
            }
        }
    }
    const std::vector<uint8_t> grey(static_cast<size_t>(w * h), 0);
    const PlanetSources sources(SourceID::Moon, EquirectImage(w, h, 3, stripes), EquirectImage(w, h, 1, grey),
                                EquirectImage(), EquirectImage(), EquirectImage());
    const SectorTileBaker baker(sources, 32);
    SectorTiles tiles;
    for (int side = 0; side < 6; ++side) {
        baker.Bake({side, 0, 0, 0}, ALL, tiles);
        EXPECT_FALSE(tiles.Baked[2] || tiles.Baked[3] || tiles.Baked[4]);
        for (int s = 0; s < 32; ++s) {
            for (int t = 0; t < 32; ++t) {
                EXPECT_NEAR(Texel(tiles, 0, s, t), 127.5, 6.0) << side << " " << s << "," << t;
            }
        }
    }
}

// Near a pole an equirectangular source's columns are far narrower on the ground than its rows, and what
// tells them apart there is how the source was stretched: columns of two stripes each, and a bright last
// column (the seam of the source at 180 degrees), around the North Pole. The tile with the pole in its
// corner shows neither rays out of the pole nor a line along its edge on the 180th meridian.
TEST(SectorTileBaker, TheNorthPoleShowsNoRaysAndNoLineAlongTheDateLine) {
    const int w = 512;
    const int h = 256;
    std::vector<uint8_t> polar(static_cast<size_t>(w * h * 3), 128);
    for (int y = 0; y < h / 18; ++y) {  // north of 80 degrees
        for (int x = 0; x < w; ++x) {
            const uint8_t v = x == w - 1 ? 255 : (x / 2) % 2 == 0 ? 200 : 56;
            for (int k = 0; k < 3; ++k) {
                polar[static_cast<size_t>((y * w + x) * 3 + k)] = v;
            }
        }
    }
    const std::vector<uint8_t> grey(static_cast<size_t>(w * h), 0);
    const PlanetSources sources(SourceID::Moon, EquirectImage(w, h, 3, polar), EquirectImage(w, h, 1, grey),
                                EquirectImage(), EquirectImage(), EquirectImage());
    constexpr int SIZE = 64;
    const SectorTileBaker baker(sources, SIZE, SectorTileBaker::AddedDetail::Off);
    // Side 0 is the northern face, its centre the pole: at level 5 the pole is the lower-right corner of
    // sector (15, 15), whose right edge (u = 0) runs along the 180th meridian, shared with sector (16, 15).
    SectorTiles west;
    SectorTiles east;
    baker.Bake({0, 5, 15, 15}, ALL, west);
    baker.Bake({0, 5, 16, 15}, ALL, east);
    const int pole = SIZE - 1;

    // Rays: along a quarter circle around the pole the colour would swing with the stripes.
    double sum = 0.0;
    double squares = 0.0;
    int n = 0;
    for (double a = 0.05; a < 0.5 * std::numbers::pi - 0.05; a += 0.02) {
        const int s = pole - static_cast<int>(std::lround(40.0 * std::cos(a)));
        const int t = static_cast<int>(std::lround(40.0 * std::sin(a)));
        const double v = Texel(west, 0, s, t);
        sum += v;
        squares += v * v;
        ++n;
    }
    const double mean = sum / n;
    EXPECT_LT(std::sqrt(squares / n - mean * mean), 8.0) << "rays out of the pole";

    // The edge: its texels against those beside it on both sides.
    double step = 0.0;
    for (int t = 4; t < SIZE; ++t) {
        const double beside = 0.5 * (Texel(west, 0, SIZE - 2, t) + Texel(east, 0, 1, t));
        step = std::max(step, std::abs(Texel(west, 0, SIZE - 1, t) - beside));
    }
    EXPECT_LT(step, 8.0) << "a line along the tile's edge";
}

// Close to a pole an equirectangular source holds streaks converging on the pole, wider than its rows on
// the ground (how it was made from other projections): here wedges of 32 columns (22.5 degrees) poleward of
// 85 degrees (brighter than the grey beyond them), and wedges around 80 degrees. Around either pole the
// baked tile blurs them along their circle and its pole texel is the mean of its neighbourhood, not of
// latitudes far from it; at 80 degrees the wedges stay.
TEST(SectorTileBaker, ThePolesBlurTheSourcesStreaksRoundThemAndNowhereElse) {
    const int w = 512;
    const int h = 256;
    const auto streaked = [&](int y) {
        const double lat = 90.0 - (y + 0.5) * 180.0 / h;
        return std::abs(lat) > 85.0 || std::abs(std::abs(lat) - 80.0) < 2.0;
    };
    std::vector<uint8_t> fan(static_cast<size_t>(w * h * 3), 128);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w && streaked(y); ++x) {
            for (int k = 0; k < 3; ++k) {
                const bool cap = y < h / 2 ? y < 7 : y >= h - 7;
                const bool bright = (x / 32) % 2 == 0;
                fan[static_cast<size_t>((y * w + x) * 3 + k)] =
                    cap ? (bright ? 230 : 90) : (bright ? 200 : 56);
            }
        }
    }
    const std::vector<uint8_t> grey(static_cast<size_t>(w * h), 0);
    const PlanetSources sources(SourceID::Moon, EquirectImage(w, h, 3, fan), EquirectImage(w, h, 1, grey),
                                EquirectImage(), EquirectImage(), EquirectImage());
    constexpr int SIZE = 64;
    const SectorTileBaker baker(sources, SIZE, SectorTileBaker::AddedDetail::Off);

    // Side 0 is the northern face, side 4 the southern one; at level 5 each pole is a corner of sector
    // (15, 15), about 2.8 degrees across.
    for (const auto& [side, poleLat] : {std::pair{0, 90.0}, std::pair{4, -90.0}}) {
        const SectorKey key{side, 5, 15, 15};
        SectorTiles tiles;
        baker.Bake(key, ALL, tiles);
        int poleS = 0;
        int poleT = 0;
        double nearest = 180.0;
        for (const int s : {0, SIZE - 1}) {
            for (const int t : {0, SIZE - 1}) {
                const glm::dvec2 p = SectorTileBaker::TexelFacePoint(key, SIZE, s, t);
                double lat = 0;
                double lon = 0;
                SectorTileBaker::ToLatLon(SectorTileBaker::Direction(side, p.x, p.y), lat, lon);
                if (std::abs(lat * DEG - poleLat) < nearest) {
                    nearest = std::abs(lat * DEG - poleLat);
                    poleS = s;
                    poleT = t;
                }
            }
        }
        ASSERT_LT(nearest, 0.01) << side;

        // A quarter circle a degree (1.4 source rows) from the pole crosses four wedges.
        double sum = 0.0;
        double squares = 0.0;
        int n = 0;
        for (double a = 0.05; a < 0.5 * std::numbers::pi - 0.05; a += 0.02) {
            const int s = poleS + (poleS == 0 ? 1 : -1) * static_cast<int>(std::lround(23.0 * std::cos(a)));
            const int t = poleT + (poleT == 0 ? 1 : -1) * static_cast<int>(std::lround(23.0 * std::sin(a)));
            const double v = Texel(tiles, 0, s, t);
            sum += v;
            squares += v * v;
            ++n;
        }
        const double mean = sum / n;
        EXPECT_LT(std::sqrt(squares / n - mean * mean), 10.0) << side << ": streaks out of the pole";
        EXPECT_NEAR(Texel(tiles, 0, poleS, poleT), mean, 10.0) << side << ": a spot at the pole";
    }

    // At 80 degrees the wedges are the source's detail, a bright one in the middle of its columns.
    const EquirectImage& color = sources.color;
    float out[3];
    const double wedgeLon = (16.0 / w * 360.0 - 180.0) / DEG;
    color.Sample(80.0 / DEG, wedgeLon, 0.2 / DEG, out);
    EXPECT_GT(out[0] * 255.0f, 185.0f);
}

// Below the source's resolution textured land gains detail beyond plain interpolation, the flat ocean
// stays exactly flat, and the result is the same every time.
TEST(SectorTileBaker, DeepLevelsAddDetailOnlyWhereTheSourceVaries) {
    const SyntheticRasters r = MakeRasters(CheckerPlanet(), 512, 256);
    const PlanetSources sources = MakeSources(r);
    const SectorTileBaker baker(sources, 32);
    // Side 2 is centred on latitude 0, longitude 0: at lod 5 sector (18, 13) lies well inside the land cell
    // north-east of that point. Side 1 is centred on longitude -90, far out in the ocean.
    const SectorKey land{2, 5, 18, 13};
    const SectorKey sea{1, 5, 16, 16};
    SectorTiles tiles;
    baker.Bake(land, ALL, tiles);
    double biggest = 0.0;
    double sum = 0.0;
    for (int s = 0; s < 32; ++s) {
        for (int t = 0; t < 32; ++t) {
            const glm::dvec2 p = SectorTileBaker::TexelFacePoint(land, 32, s, t);
            double lat = 0;
            double lon = 0;
            SectorTileBaker::ToLatLon(SectorTileBaker::Direction(2, p.x, p.y), lat, lon);
            ASSERT_TRUE(testing::CheckerLand(lat * DEG, lon * DEG));
            const double diff =
                std::abs(Texel(tiles, 0, s, t) - Bilinear(r.color, 512, 256, 3, 0, lat * DEG, lon * DEG));
            biggest = std::max(biggest, diff);
            sum += diff;
        }
    }
    EXPECT_GE(biggest, 4.0);
    EXPECT_GT(sum / (32 * 32), 1.0);
    const std::vector<uint8_t> first = tiles.Pixels[0];
    baker.Bake(land, ALL, tiles);
    EXPECT_EQ(tiles.Pixels[0], first);

    baker.Bake(sea, ALL, tiles);
    const std::array<int, 3> ocean = SectorTileBaker::DefaultColorBytes(sources.Spec());
    for (int s = 0; s < 32; ++s) {
        for (int t = 0; t < 32; ++t) {
            for (int k = 0; k < 3; ++k) {
                ASSERT_EQ(Texel(tiles, 0, s, t, k), ocean[static_cast<size_t>(k)]);
            }
            ASSERT_EQ(Texel(tiles, 1, s, t, 0), 128);
            ASSERT_EQ(Texel(tiles, 1, s, t, 2), 255);
        }
    }
    EXPECT_TRUE(HasAnyFlag(baker.Classify(sea), SectorDataFlags::Dif));
}

}  // namespace
}  // namespace planet

namespace planet {
namespace {

// A relief of smooth waves along longitude, ten source columns long, on land.
testing::SourceFunctions WavePlanet(int width) {
    testing::SourceFunctions f = SmoothPlanet();
    f.height = [width](double, double lon) {
        const double wave = 2.0 * std::numbers::pi * lon / 360.0 * (width / 10.0);
        return static_cast<uint8_t>(std::lround(128.0 + 120.0 * std::cos(wave)));
    };
    f.water = [](double, double) { return uint8_t{0}; };
    return f;
}

// Magnified far below the source's resolution, the slopes of a smooth relief change smoothly: the normal
// map's second differences along a row are no larger at the source's pixel centres (where a bilinear height
// bends) than between them.
TEST(SectorTileBaker, SmoothReliefShowsNoSourcePixelGrid) {
    constexpr int WIDTH = 1024;
    constexpr int SIZE = 64;
    const SyntheticRasters r = MakeRasters(WavePlanet(WIDTH), WIDTH, WIDTH / 2);
    const PlanetSources sources = MakeSources(r);
    // Without added detail only the interpolation shapes the slopes.
    const SectorTileBaker baker(sources, SIZE, SectorTileBaker::AddedDetail::Off);
    // Side 2 is centred on latitude 0, longitude 0; this sector spans about 3.6 degrees east of it, some
    // ten source columns at about six texels each.
    const SectorKey key{2, 5, 16, 15};
    SectorTiles tiles;
    baker.Bake(key, ALL, tiles);
    double atCentres = 0.0;
    double between = 0.0;
    int nAt = 0;
    int nBetween = 0;
    const auto column = [&](int s, int t) {
        const glm::dvec2 p = SectorTileBaker::TexelFacePoint(key, SIZE, s, t);
        double lat = 0;
        double lon = 0;
        SectorTileBaker::ToLatLon(SectorTileBaker::Direction(2, p.x, p.y), lat, lon);
        return (lon * DEG + 180.0) / 360.0 * WIDTH - 0.5;
    };
    for (int t = 8; t < SIZE - 8; t += 4) {
        for (int s = 1; s + 1 < SIZE; ++s) {
            const int d2 = Texel(tiles, 1, s + 1, t) - 2 * Texel(tiles, 1, s, t) + Texel(tiles, 1, s - 1, t);
            const bool bend = std::floor(column(s - 1, t)) != std::floor(column(s + 1, t));
            (bend ? atCentres : between) += std::abs(d2);
            (bend ? nAt : nBetween) += 1;
        }
    }
    ASSERT_GT(nAt, 20);
    ASSERT_GT(nBetween, 200);
    atCentres /= nAt;
    between /= nBetween;
    // A bilinear height gives about 7.7 at the centres and 4.3 elsewhere; a cubic one about 1 everywhere.
    EXPECT_LT(atCentres, 1.2 * between + 0.5) << atCentres << " at the centres, " << between << " between";
    EXPECT_LT(std::max(atCentres, between), 2.5) << atCentres << " at the centres, " << between << " between";
}

}  // namespace
}  // namespace planet

namespace planet {
namespace {

// Mean of a tile's texels (colour, first channel) over the 8x8 texel blocks of a sector's tile, against the
// parent tile's texels over the same ground: the largest difference of any block.
double WorstBlockDifference(const SectorTileBaker& baker, const SectorKey& parentKey, int32_t layer) {
    const int size = baker.TileSize();
    SectorTiles parent;
    SectorTiles child;
    const SectorLayerSet want = [layer] {
        SectorLayerSet w{};
        w[static_cast<size_t>(layer)] = true;
        return w;
    }();
    baker.Bake(parentKey, want, parent);
    double worst = 0.0;
    for (int cy = 0; cy < 2; ++cy) {
        for (int cx = 0; cx < 2; ++cx) {
            // Child (2x + cx, 2y + cy): row 0 is the top, so cy = 1 is the parent's lower half.
            baker.Bake({parentKey.side, parentKey.lod + 1, 2 * parentKey.lodx + cx, 2 * parentKey.lody + cy},
                       want, child);
            for (int by = 0; by < size; by += 8) {
                for (int bx = 0; bx < size; bx += 8) {
                    double own = 0.0;
                    double coarse = 0.0;
                    for (int t = by; t < by + 8; ++t) {
                        for (int s = bx; s < bx + 8; ++s) {
                            own += Texel(child, layer, s, t);
                            // The child's texel in the parent's texel coordinates (t from the bottom).
                            const double ps = (cx * (size - 1) + s) * 0.5;
                            const double pt = ((1 - cy) * (size - 1) + t) * 0.5;
                            const int s0 = static_cast<int>(ps);
                            const int t0 = static_cast<int>(pt);
                            const int s1 = std::min(s0 + 1, size - 1);
                            const int t1 = std::min(t0 + 1, size - 1);
                            const double fs = ps - s0;
                            const double ft = pt - t0;
                            coarse += (1 - fs) * (1 - ft) * Texel(parent, layer, s0, t0) +
                                      fs * (1 - ft) * Texel(parent, layer, s1, t0) +
                                      (1 - fs) * ft * Texel(parent, layer, s0, t1) +
                                      fs * ft * Texel(parent, layer, s1, t1);
                        }
                    }
                    worst = std::max(worst, std::abs(own - coarse) / 64.0);
                }
            }
        }
    }
    return worst;
}

// Where a sector is drawn from its own tile beside one drawn from its parent's, the two show the same
// ground as bright: deep below the source's resolution, where each level adds its own octaves of detail to
// the textured land, a tile's blocks of 8x8 texels keep the mean of the parent's texels over that ground.
TEST(SectorTileBaker, NeighbouringLevelsShowTheSameGroundAsBright) {
    const SyntheticRasters r = MakeRasters(CheckerPlanet(), 512, 256);
    const PlanetSources sources = MakeSources(r);
    const SectorTileBaker baker(sources, 64);
    // Inside the land cell north-east of latitude 0, longitude 0 (side 2), at two depths below the source.
    for (const SectorKey& key : {SectorKey{2, 4, 9, 6}, SectorKey{2, 5, 18, 12}}) {
        EXPECT_LT(WorstBlockDifference(baker, key, static_cast<int32_t>(SectorLayer::Rgb)), 1.0)
            << key.side << "/" << key.lod << "/" << key.lodx << "/" << key.lody;
    }
}

}  // namespace
}  // namespace planet

namespace planet {
namespace {

// Across the 8x8 block edges of a tile's source (in source pixels), the mean step of the tile's texels:
// per edge segment of one block, those within a pixel to one side against those within a pixel to the
// other; `phase` 4 measures along the lines through the blocks' middles instead.
double MeanStepAcrossSourceBlocks(const SectorTiles& tiles, int width, int height, int phase) {
    struct Sides {
        double sum[2] = {0.0, 0.0};
        int count[2] = {0, 0};
    };
    std::map<std::tuple<int, int, int>, Sides> segments;
    for (int t = 0; t < tiles.Size; ++t) {
        for (int s = 0; s < tiles.Size; ++s) {
            const SectorTiles::Texel& texel =
                tiles.grid[static_cast<size_t>(t + 1) * static_cast<size_t>(tiles.Size + 2) +
                           static_cast<size_t>(s + 1)];
            const double x = (texel.lon / (2.0 * std::numbers::pi) + 0.5) * width - phase;
            const double y = (0.5 - texel.lat / std::numbers::pi) * height - phase;
            const double value = Texel(tiles, 0, s, t);
            for (const int across : {0, 1}) {
                const double along = across == 0 ? y + phase : x + phase;
                const double position = across == 0 ? x : y;
                const double edge = 8.0 * std::round(position / 8.0);
                const double offset = position - edge;
                if (std::abs(offset) < 0.25 || std::abs(offset) > 1.0) {
                    continue;
                }
                Sides& sides =
                    segments[{across, static_cast<int>(edge), static_cast<int>(std::floor(along / 8.0))}];
                sides.sum[offset > 0.0 ? 1 : 0] += value;
                ++sides.count[offset > 0.0 ? 1 : 0];
            }
        }
    }
    double sum = 0.0;
    int counted = 0;
    for (const auto& [key, sides] : segments) {
        if (sides.count[0] >= 16 && sides.count[1] >= 16) {
            sum += std::abs(sides.sum[1] / sides.count[1] - sides.sum[0] / sides.count[0]);
            ++counted;
        }
    }
    EXPECT_GT(counted, 20);
    return sum / counted;
}

// A compressed colour source whose 8x8 blocks are each offset as a whole by a few levels, over texture
// steeper than those offsets (what a coarsely compressed satellite map looks like). Magnified in a deep
// tile, the blocks would show as rectangles with steps along their edges; the tile shows no more step
// across a block edge than across the middle of a block.
TEST(SectorTileBaker, ACompressedSourcesBlocksLeaveNoStepsInTheTiles) {
    constexpr int W = 1024;
    constexpr int H = 512;
    std::mt19937 random(5);
    std::vector<int> offsets(static_cast<size_t>((W / 8) * (H / 8)));
    for (int& o : offsets) {
        o = static_cast<int>(random() % 13) - 6;
    }
    std::vector<uint8_t> pixels;
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            const double v = 110.0 + 14.0 * std::sin(0.55 * x + 0.2 * y) +
                             10.0 * std::sin(0.35 * y - 0.25 * x) +
                             offsets[static_cast<size_t>((y / 8) * (W / 8) + x / 8)];
            const uint8_t b = testing::Byte(v);
            pixels.insert(pixels.end(), {b, b, b});
        }
    }
    const test_support::TempFolder folder("planet-blocks");
    std::vector<uint8_t> jpeg;
    JpegEncoder().Encode(pixels.data(), W, H, 3, 98, true, jpeg);
    std::ofstream(folder / "mars.jpg", std::ios::binary)
        .write(reinterpret_cast<const char*>(jpeg.data()), static_cast<std::streamsize>(jpeg.size()));
    const PlanetSources sources = PlanetSources::Load(SourceID::Mars, folder.Path().string());
    // Plain interpolation: only the source's own steps can show.
    const SectorTileBaker baker(sources, 256, SectorTileBaker::AddedDetail::Off);
    SectorTiles tiles;
    // Side 2 is centred on latitude 0, longitude 0: this sector spans about 14 degrees, 40 source pixels, at
    // six texels a pixel.
    baker.Bake({2, 3, 4, 4}, {true, false, false, false, false}, tiles);
    const double acrossEdges = MeanStepAcrossSourceBlocks(tiles, W, H, 0);
    const double acrossMiddles = MeanStepAcrossSourceBlocks(tiles, W, H, 4);
    EXPECT_LT(acrossEdges, acrossMiddles + 0.5) << acrossMiddles;
}

}  // namespace
}  // namespace planet
