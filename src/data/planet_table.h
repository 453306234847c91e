#pragma once

#include "data/sector_layer.h"
#include "platform/math/subsolar_point.h"
#include "platform/render/color.h"

#include <array>
#include <cstddef>
#include <memory>
#include <string_view>

namespace platform {
class Texture2D;
}

namespace planet {

class M2TextureSource;

// The planet a texture source serves, chosen from the cache file's name.
enum class SourceID { Unknown = 0, Earth = 1, Mars = 2, Moon = 3 };

// What the viewer and the tile tool know about one planet (the tool's source images aside), written once.
struct PlanetInfo {
    SourceID Id;
    std::string_view Name;       // display name: "Earth"
    std::string_view ModelName;  // its model object in the planet scene: "Model2_Earth"
    std::string_view DefaultLocationName;
    std::string_view PlaceFile;  // its table of places under assets/places
    // Lower-case name: its folder on the texture server, the tool's planet argument, and what a cache
    // file's name must contain to be this planet's.
    std::string_view Folder;
    SectorLayerSet Layers;         // the layers its tiles have and its materials take
    platform::Color DefaultColor;  // of a uniform colour layer
    // The texture source's default texture made of DefaultColor.
    std::shared_ptr<platform::Texture2D> M2TextureSource::*DefaultColorTexture;
    // The Sun stands where the clock puts it on Earth; elsewhere east of the default place, so that place
    // lies in the morning light.
    bool SunFromClock;
    platform::GeoPoint FixedSun;
    bool Atmosphere;       // the model carries an atmosphere component ...
    platform::Color Glow;  // ... glowing in this colour
};

// The planets in registry order (Earth, Mars, Moon), which is also SourceID order.
class PlanetTable {
public:
    static constexpr size_t COUNT = 3;

    static const std::array<PlanetInfo, COUNT>& All();
    // The planet's place in All(); throws std::out_of_range for Unknown.
    static size_t IndexOf(SourceID id);
    // None for Unknown.
    static const PlanetInfo* Find(SourceID id);
    // By display name or model object name, in any letter case ("earth", "Model2_Earth"); none if neither.
    static const PlanetInfo* FindByName(std::string_view name);
    // The first planet whose Folder the lower-cased file name contains, in table order; Unknown if none.
    static SourceID SourceIdOf(std::string_view cacheFileName);
};

}  // namespace planet
