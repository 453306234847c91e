/*
 * Holds the fixed table of planets and the searches over it. Each search walks the table from the
 * front and stops at the first match. Without a match IndexOf throws, while the other searches
 * return null or Unknown. Returned pointers lead into the table itself, so callers must not free
 * them.
 */
#include "data/planet_table.h"

#include "data/m2_texture_source.h"
#include "data/sector_file_item.h"
#include "services/scene_names.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>
#include <string>

namespace planet {

namespace {

// Values are matched to the fields of PlanetInfo by position, and neighbouring strings share a
// type, so swapping two would still compile. The texture entries are member pointers: they name a
// field and need a source object to yield a texture.
const std::array<PlanetInfo, PlanetTable::COUNT> PLANETS = {{
    {SourceID::Earth,
     "Earth",
     ModelNames::EarthModel,
     "Current Location",
     "earth.csv",
     "earth",
     {true, true, true, true, true},
     SectorFileItem::C_DIF_DEF,
     &M2TextureSource::defTexture_dif,
     true,
     {},
     true,
     platform::Color(0.35f, 0.6f, 1.0f, 1.0f)},
    {SourceID::Mars,
     "Mars",
     ModelNames::MarsModel,
     "Perseverance & Ingenuity",
     "mars.csv",
     "mars",
     {true, true, false, false, false},
     SectorFileItem::C_DIF_MARS_DEF,
     &M2TextureSource::defTextureMars_dif,
     false,
     {20.0, 120.0},
     true,
     platform::Color(0.85f, 0.55f, 0.4f, 1.0f)},
    {SourceID::Moon,
     "Moon",
     ModelNames::MoonModel,
     "Apollo 11",
     "moon.csv",
     "moon",
     {true, true, false, false, false},
     SectorFileItem::C_DIF_MOON_DEF,
     &M2TextureSource::defTextureMoon_dif,
     false,
     {10.0, 65.0},
     false,
     platform::Color()},
}};

std::string Lower(std::string_view text) {
    std::string lower(text);
    // tolower is undefined for negative values other than EOF, hence the unsigned char parameter.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

}  // namespace

const std::array<PlanetInfo, PlanetTable::COUNT>& PlanetTable::All() {
    return PLANETS;
}

size_t PlanetTable::IndexOf(SourceID id) {
    for (size_t i = 0; i < PLANETS.size(); ++i) {
        if (PLANETS[i].Id == id) {
            return i;
        }
    }
    throw std::out_of_range("no planet for this source id");
}

const PlanetInfo* PlanetTable::Find(SourceID id) {
    for (const PlanetInfo& info : PLANETS) {
        if (info.Id == id) {
            return &info;
        }
    }
    return nullptr;
}

const PlanetInfo* PlanetTable::FindByName(std::string_view name) {
    const std::string lower = Lower(name);
    for (const PlanetInfo& info : PLANETS) {
        // Whole names are compared: "EARTH" finds Earth, "ear" finds nothing.
        if (lower == Lower(info.Name) || lower == Lower(info.ModelName)) {
            return &info;
        }
    }
    return nullptr;
}

SourceID PlanetTable::SourceIdOf(std::string_view cacheFileName) {
    const std::string lower = Lower(cacheFileName);
    for (const PlanetInfo& info : PLANETS) {
        // Folder is not lowered here, so it must be lower-case in the table. A file name
        // containing both "earth" and "moon" yields Earth, the earlier entry.
        if (lower.find(info.Folder) != std::string::npos) {
            return info.Id;
        }
    }
    return SourceID::Unknown;
}

}  // namespace planet
