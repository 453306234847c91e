#pragma once

#include "data/sector_layer.h"
#include "platform/render/color.h"
#include "platform/render/gradient.h"

#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace planet {

// The cloud layer's look (the CloudsphereVariant scene values) of one planet.
struct CloudLayerLook {
    float MeshRadius = 1.0f;
    platform::Color Color = platform::Color::White();
    float Brightness = 1.0f;
    int RenderQueue = 3000;
    int RenderQueueOffset = 0;
    float Radius = 1.5f;
    bool FadeNear = false;
    float FadeInnerRadius = 0.25f;
    float FadeOuterRadius = 0.5f;
    float CameraOffset = 0.0f;
    // Empty: the component's default gradient.
    std::vector<platform::GradientColorKey> LightingColor;
    std::vector<platform::GradientColorKey> LightingBrightness;
    std::vector<platform::GradientColorKey> RimColor;
};

// The scene values of one planet model object, by the model's field names.
struct PlanetConfig {
    std::string headersFilename;
    std::string cacheFilename;
    // rgbFilenameBase, normalFilenameBase, specFilenameBase, nightFilenameBase, cloudsFilenameBase.
    LayerBases layerBases;
    bool ignoreClouds = false;
    bool ignoreNightLights = false;
    int maxLod = 13;
    std::optional<CloudLayerLook> clouds;
};

// A planets file that is not sound: the message names the model object and the field.
class PlanetConfigError : public std::runtime_error {
public:
    explicit PlanetConfigError(const std::string& message) : std::runtime_error(message) {}
};

// Reads assets/planets.json: an object per planet model object name ("Model2_Earth", ...) holding the
// model's values; "{server}" in a text value becomes the texture server's base address.
class PlanetConfigFile {
public:
    static constexpr const char* DEFAULT_SERVER = "http://127.0.0.1:8787";

    // Throws PlanetConfigError for bad JSON, a missing or mistyped field, an unknown field (a typo would
    // otherwise go unnoticed) or a maxLod below 8.
    static std::map<std::string, PlanetConfig> Parse(std::string_view json, std::string_view server);
    // Throws platform::StorageError when the file cannot be read, else as Parse (naming the file).
    static std::map<std::string, PlanetConfig> Load(const std::string& path, std::string_view server);

    // Every "{server}" in `value` replaced by `server` without its trailing slashes.
    static std::string Substitute(std::string_view value, std::string_view server);
};

}  // namespace planet
