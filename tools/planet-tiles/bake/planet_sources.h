#pragma once

#include "data/planet_table.h"
#include "data/sector_file.h"
#include "planet-tiles/bake/equirect_image.h"
#include "planet-tiles/bake/height_curve.h"
#include "planet-tiles/bake/land_mask.h"
#include "platform/render/color.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace planet {

// What the tiles of one planet are made of: the stems of its source files (each found as stem.jpg or
// stem.png) and its relief; its names, layers and default colour come from the planet table.
struct PlanetTileSpec {
    SourceID Planet;
    const char* ColorSource;
    // Elevation (or bump) image; null: the colour image's grey value stands in for height.
    const char* HeightSource;
    const char* WaterSource;   // white is water; null when the planet has no specular layer
    const char* NightSource;   // null when the planet has no night layer
    const char* CloudsSource;  // cloud coverage (grey times alpha); null when the planet has no clouds
    // Height of the brightest elevation value (of the highest summit, on a calibrated scale) in planet
    // radii, relief exaggeration included.
    double ReliefScale;
    // Sharper colour images used instead of ColorSource when present, the first found first; one that
    // covers less than the whole sphere (wider than twice its height, centred on the equator) takes its
    // polar caps from ColorSource.
    std::array<const char*, 2> SharperColorSources = {nullptr, nullptr};
    // A folder of elevation tiles (row folders of row_column images, top row and west column first) on the
    // Earth's calibrated scale (HeightCurve::EarthRelief), used instead of HeightSource when present.
    const char* ReliefTiles = nullptr;
    // Land polygons (TopoJSON, stem.json) drawing the water mask at each tile's own resolution, used
    // instead of WaterSource when present.
    const char* LandSource = nullptr;
    // A colour image used poleward of PolarColorFrom degrees of latitude where present (the main one has no
    // real detail there), faded in over POLAR_FADE_DEGREES and matched to the main one's brightness.
    const char* PolarColorSource = nullptr;
    double PolarColorFrom = 90.0;
    // Sea polygons (GeoJSON, stem.json), finer along fjords and skerries than the land polygons, used
    // instead of them when present.
    const char* SeaSource = nullptr;
    // The sharper colour image (a stem of SharperColorSources) that paints lakes and rivers over the land as
    // specks of light blue: where the polygons say land, they are painted over (PaintedWater).
    const char* PaintedWaterColor = nullptr;
    static constexpr double POLAR_FADE_DEGREES = 6.0;

    const PlanetInfo& Info() const;
    // Folder and command-line name: "earth".
    std::string Name() const { return std::string(Info().Folder); }
    // Headers file name without ".cache": "Earth".
    std::string Title() const { return std::string(Info().Name); }
    const SectorLayerSet& Layers() const { return Info().Layers; }
    platform::Color DefaultColor() const { return Info().DefaultColor; }
};

const PlanetTileSpec& TileSpec(SourceID planet);
// A planet's folder name ("earth", "mars", "moon"); empty for any other name.
std::optional<SourceID> ParsePlanet(std::string_view name);

// A planet's source images, loaded once and shared read-only by every thread that bakes its tiles.
class PlanetSources {
public:
    // Loads the images the planet's layers need from `dir`. Throws std::runtime_error naming the file (and
    // how to get it) when one is missing, and what EquirectImage::Load throws when one is unreadable.
    static PlanetSources Load(SourceID kind, const std::string& dir);

    // Sources given directly (tests); images the planet does not use may stay empty. Of the night image
    // only its lights are kept, over the viewer's default night colour (the dark side's own dim colour,
    // which night imagery often shows, is dropped), so a sector without lights is exactly that default.
    PlanetSources(SourceID kind, EquirectImage color, EquirectImage height, EquirectImage water,
                  EquirectImage night, EquirectImage clouds);

    const PlanetTileSpec& Spec() const { return TileSpec(kind); }
    // Changes with any source file's name, size or modification time (0 for sources given directly).
    uint64_t Fingerprint() const { return fingerprint; }

    // The fingerprint Load would give, from the files' names, sizes and times alone (nothing is decoded).
    // Throws like Load when a file is missing.
    static uint64_t FingerprintOf(SourceID kind, const std::string& dir);

    // The file of a source stem in `dir`, stem.jpg before stem.png; empty when neither exists.
    static std::string FindSource(const std::string& dir, const char* stem);

    SourceID kind;
    EquirectImage color;
    EquirectImage height;  // the colour's grey value where the planet has no elevation image
    EquirectImage water;
    EquirectImage night;
    EquirectImage clouds;
    // Exact land where the planet has polygons (then `water` is what the colour image's coasts follow).
    LandMask land;
    // The scale of `height` in metres; null for a linear one.
    const HeightCurve* heightCurve = nullptr;

    // A height sample (0..1 of the height image) as a fraction of the brightest value's height; on a
    // calibrated scale the sea floor is flat, so that oceans show no relief under their colour.
    float Relief(float value) const;

private:
    uint64_t fingerprint = 0;
};

}  // namespace planet
