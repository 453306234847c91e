#pragma once

#include "data/sector_data_flags.h"
#include "data/sector_key.h"
#include "planet-tiles/bake/planet_sources.h"

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <array>
#include <cstdint>
#include <vector>

namespace planet {

// The layer images of one sector as the baker made them, and the scratch it reuses between sectors. One per
// thread.
struct SectorTiles {
    int Size = 0;
    // The layers computed by the last Bake.
    SectorLayerSet Baked{};
    // Per layer Size x Size pixels of Channels(layer) bytes, top row first (row 0 is the sector's top edge,
    // texture row Size - 1).
    PerLayer<std::vector<uint8_t>> Pixels;

    // Colour, normal and night tiles are RGB; specular and cloud tiles are grey.
    static int Channels(int32_t layer) {
        const auto named = static_cast<SectorLayer>(layer);
        return named == SectorLayer::Spec || named == SectorLayer::Clouds ? 1 : 3;
    }

    // Where each texel of the sector (and a one-texel border around it) lies on the planet.
    struct Texel {
        glm::dvec3 dir;
        double lat;
        double lon;
        double cosLat;
        double sigma;  // texel spacing on the unit sphere
    };
    std::vector<Texel> grid;
    std::vector<float> heights;
    // Per texel (t from the bottom) the land's share, where the planet has land polygons.
    std::vector<float> landCover;

    // One grid row at a time: where the colour and the height read each texel, and where their noise
    // octaves start among the row's noise points, which are evaluated together.
    std::vector<EquirectImage::Footprint> colorAt;
    std::vector<EquirectImage::Footprint> heightAt;
    std::vector<int32_t> colorNoise;
    std::vector<int32_t> heightNoise;
    std::vector<float> noiseX;
    std::vector<float> noiseY;
    std::vector<float> noiseZ;
    std::vector<float> noise;
    void ClearNoise();
};

// Samples a planet's equirectangular sources through a sector's own mapping into its tiles: texel (s, t) of
// a Size x Size tile (s from the left, t from the bottom) stands for face point
// u = u_lo + (2/N)·s/(Size-1), v = v_lo + (2/N)·t/(Size-1), i.e. texture coordinate (a, b) = (s, t)/(Size-1)
// of the sector mesh's own uv. Edge texels lie on the sector's edges, so neighbours, on the same face or
// across a cube edge, share them. Each texel is filtered over its own footprint on the sphere; where a texel
// is smaller than a source pixel, simplex noise adds detail in proportion to the source's local contrast, so
// uniform regions stay uniform.
//
// Layers: colour; normal (tangent space, red along +a, green along +b, blue outward, from the height
// image); specular (red = 1 - water, so that 1 - red, the viewer's gloss, is 1 on water); night; clouds
// (coverage in red). Bake is const and may run on many threads at once, each with its own SectorTiles.
class SectorTileBaker {
public:
    // A layer is uniform when every texel it could have is within these many 8-bit steps of the layer's
    // default (colour and night) or of black or white (specular and clouds); a normal layer is flat when
    // the height source is constant under the sector.
    static constexpr int COLOR_TOLERANCE = 2;
    static constexpr int MASK_TOLERANCE = 1;
    // Coast sharpening below the water mask's resolution is capped at this factor.
    static constexpr double MAX_COAST_SHARPNESS = 16.0;
    // How far detail can move a texel beyond the source values under it, in units of their spread: the
    // local contrast is at most half the spread and the noise octaves sum to less than 1.2.
    static constexpr double DETAIL_REACH = 0.6;
    // Land polygons are tested at this many points along each side of a texel.
    static constexpr int LAND_SAMPLES = 4;

    // Whether deterministic detail is added below the sources' resolution (off: plain interpolation, to
    // judge the interpolation itself or a picture's real detail).
    enum class AddedDetail { On, Off };

    SectorTileBaker(const PlanetSources& sources, int tileSize, AddedDetail detail = AddedDetail::On);

    int TileSize() const { return tileSize; }
    const PlanetSources& Sources() const { return sources; }

    // The uniform layers of a sector among those the planet uses, decided from the source values that its
    // texels' filters can reach (not from the texels themselves), so it is cheap, and a flagged layer's tile
    // would be uniform: flag decisions never need the tiles.
    SectorDataFlags Classify(const SectorKey& key) const;

    // Computes the layers of `want` that the planet uses (the others are skipped), uniform or not.
    void Bake(const SectorKey& key, const SectorLayerSet& want, SectorTiles& out) const;

    // The face point of texel (s, t) of a sector's tile; s and t may step one texel outside the tile.
    static glm::dvec2 TexelFacePoint(const SectorKey& key, int tileSize, int s, int t);
    // The same at fractional texel positions.
    static glm::dvec2 FacePoint(const SectorKey& key, int tileSize, double s, double t);
    // The unit direction of face point (u, v) of a cube side.
    static glm::dvec3 Direction(int side, double u, double v);
    // dir(lat, lon) = (-cos lat · sin lon, sin lat, cos lat · cos lon), angles in radians.
    static glm::dvec3 FromLatLon(double lat, double lon);
    static void ToLatLon(const glm::dvec3& dir, double& lat, double& lon);

    // 8-bit value of the planet's default colour.
    static std::array<int, 3> DefaultColorBytes(const PlanetTileSpec& spec);

    // The flags of a sector's record: those of its baked layers, plus every layer the planet does not use
    // marked uniform (specular as land), so that a sector whose used layers are all uniform is header-only.
    static SectorDataFlags RecordFlags(const PlanetTileSpec& spec, SectorDataFlags baked);

private:
    void BuildGrid(const SectorKey& key, SectorTiles& out) const;
    // Noise detail below a source's resolution: octaves from the source's pixel down to the texel, each
    // faded in as the texel shrinks past it.
    static float Detail(const glm::dvec3& dir, double lambda, double rowAngle, float offset);
    // Calls visit(x, y, z) with the noise coordinates of each octave Detail reads.
    template <typename Visit>
    static void ForEachOctave(const glm::dvec3& dir, double lambda, double rowAngle, float offset,
                              Visit&& visit);
    // Detail from the noise values of its octaves.
    static float DetailSum(double lambda, const float* noise);
    // Adds the octaves' points of a detail to the row's noise points; returns where they start.
    static int32_t AddDetailPoints(SectorTiles& out, const glm::dvec3& dir, double lambda, double rowAngle,
                                   float offset);
    static void EvaluateDetailPoints(SectorTiles& out);
    // The colour layer and the heights under the normals, row by row: where the height image has the
    // colour's shape, each texel is located once for both, and where it also has the colour's resolution
    // the two share their noise.
    void BakeSurface(SectorTiles& out) const;
    // Night and clouds.
    void BakeColor(SectorTiles& out, const EquirectImage& image, int32_t layer, float noiseOffset) const;
    void BakeNormal(SectorTiles& out) const;
    // Moves a colour (0..1) so that its coast follows the land polygons: `land` is the texel's land share.
    void SharpenCoast(const SectorTiles::Texel& texel, float land, float* color) const;
    void BakeSpec(SectorTiles& out) const;
    void BakeLandCover(const SectorKey& key, SectorTiles& out) const;
    // The region of the sphere a sector's texels (and the one-texel border the normals read) cover, and the
    // largest texel footprint in it.
    void Region(const SectorKey& key, LatLonBox& box, double& sigmaMax) const;
    // Index into the grid of texel (s, t) (both -1 .. Size).
    size_t GridIndex(int s, int t) const {
        return static_cast<size_t>(t + 1) * static_cast<size_t>(tileSize + 2) + static_cast<size_t>(s + 1);
    }

    const PlanetSources& sources;
    int tileSize;
    float detailGain = 1.0f;  // 0 without added detail
};

}  // namespace planet
