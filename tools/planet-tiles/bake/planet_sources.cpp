#include "planet-tiles/bake/planet_sources.h"

#include "data/sector_file_item.h"
#include "planet-tiles/bake/fnv_hash.h"

#include <algorithm>
#include <iterator>
#include <cmath>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace planet {

namespace {

// In planet table order.
const PlanetTileSpec SPECS[] = {
    {SourceID::Earth, "earth-blue-marble", "earth-topology", "earth-water", "earth-night", "clouds", 0.02},
    {SourceID::Mars, "mars", nullptr, nullptr, nullptr, nullptr, 0.015},
    {SourceID::Moon, "lunar_surface", "lunar_bumpmap", nullptr, nullptr, nullptr, 0.03},
};
static_assert(std::size(SPECS) == PlanetTable::COUNT);

// Night imagery often shows the dark side itself, dimly blue, besides its lights. Only the lights are kept,
// over the viewer's default night colour, so that a sector without lights is exactly that default.
EquirectImage NightLights(EquirectImage raw) {
    if (raw.Empty()) {
        return raw;
    }
    std::vector<uint8_t> pixels = raw.Pixels();
    const float dark[3] = {SectorFileItem::C_NIG_DEF.r * 255.0f, SectorFileItem::C_NIG_DEF.g * 255.0f,
                           SectorFileItem::C_NIG_DEF.b * 255.0f};
    for (size_t i = 0; i + 2 < pixels.size(); i += 3) {
        // Lights are warm or white; the dark side's own colour is blue.
        const float light = static_cast<float>(pixels[i]) - 0.4f * static_cast<float>(pixels[i + 2]);
        const float t = std::clamp((light - 4.0f) / 36.0f, 0.0f, 1.0f);
        const float w = t * t * (3.0f - 2.0f * t);
        for (size_t k = 0; k < 3; ++k) {
            const float v = dark[k] + w * (static_cast<float>(pixels[i + k]) - dark[k]);
            pixels[i + k] = static_cast<uint8_t>(std::lround(v));
        }
    }
    return EquirectImage(raw.Width(), raw.Height(), 3, std::move(pixels));
}

}  // namespace

const PlanetInfo& PlanetTileSpec::Info() const {
    return PlanetTable::All()[PlanetTable::IndexOf(Planet)];
}

const PlanetTileSpec& TileSpec(SourceID planet) {
    return SPECS[PlanetTable::IndexOf(planet)];
}

std::optional<SourceID> ParsePlanet(std::string_view name) {
    for (const PlanetInfo& info : PlanetTable::All()) {
        if (name == info.Folder) {
            return info.Id;
        }
    }
    return std::nullopt;
}

std::string PlanetSources::FindSource(const std::string& dir, const char* stem) {
    for (const char* ext : {".jpg", ".png"}) {
        const std::filesystem::path path = std::filesystem::path(dir) / (std::string(stem) + ext);
        std::error_code error;
        if (std::filesystem::is_regular_file(path, error)) {
            return path.string();
        }
    }
    return {};
}

PlanetSources::PlanetSources(SourceID kind_, EquirectImage color_, EquirectImage height_,
                             EquirectImage water_, EquirectImage night_, EquirectImage clouds_)
    : kind(kind_),
      color(std::move(color_)),
      height(std::move(height_)),
      water(std::move(water_)),
      night(NightLights(std::move(night_))),
      clouds(std::move(clouds_)) {}

namespace {

// The source stems a planet loads, in a fixed order.
std::vector<const char*> SourceStems(const PlanetTileSpec& spec) {
    std::vector<const char*> stems{spec.ColorSource};
    for (const char* stem : {spec.HeightSource, spec.WaterSource, spec.NightSource, spec.CloudsSource}) {
        if (stem != nullptr) {
            stems.push_back(stem);
        }
    }
    return stems;
}

std::string RequireSource(const PlanetTileSpec& spec, const std::string& dir, const char* stem) {
    const std::string path = PlanetSources::FindSource(dir, stem);
    if (path.empty()) {
        throw std::runtime_error(spec.Name() + ": source image " + stem + ".jpg (or .png) not in " + dir +
                                 " (scripts/fetch-imagery fetches the sources)");
    }
    return path;
}

}  // namespace

uint64_t PlanetSources::FingerprintOf(SourceID kind, const std::string& dir) {
    const PlanetTileSpec& spec = TileSpec(kind);
    uint64_t fingerprint = FNV_OFFSET_BASIS;
    for (const char* stem : SourceStems(spec)) {
        const std::string path = RequireSource(spec, dir, stem);
        const std::string name = std::filesystem::path(path).filename().string();
        std::error_code error;
        const auto size = static_cast<uint64_t>(std::filesystem::file_size(path, error));
        const auto time =
            static_cast<int64_t>(std::filesystem::last_write_time(path, error).time_since_epoch().count());
        FnvMixBytes(fingerprint, name.data(), name.size());
        FnvMixValue(fingerprint, size);
        FnvMixValue(fingerprint, static_cast<uint64_t>(time));
    }
    return fingerprint;
}

PlanetSources PlanetSources::Load(SourceID kind, const std::string& dir) {
    const PlanetTileSpec& spec = TileSpec(kind);
    const uint64_t fingerprint = FingerprintOf(kind, dir);
    auto load = [&](const char* stem, SourceChannels keep) {
        return stem != nullptr ? EquirectImage::Load(RequireSource(spec, dir, stem), keep) : EquirectImage();
    };
    EquirectImage color = load(spec.ColorSource, SourceChannels::Rgb);
    EquirectImage height =
        load(spec.HeightSource != nullptr ? spec.HeightSource : spec.ColorSource, SourceChannels::Luminance);
    EquirectImage water = load(spec.WaterSource, SourceChannels::Luminance);
    EquirectImage night = load(spec.NightSource, SourceChannels::Rgb);
    EquirectImage clouds = load(spec.CloudsSource, SourceChannels::Coverage);
    PlanetSources sources(kind, std::move(color), std::move(height), std::move(water), std::move(night),
                          std::move(clouds));
    sources.fingerprint = fingerprint;
    return sources;
}

}  // namespace planet
