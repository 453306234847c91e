/*
 * Turns the planets file into a map of checked settings. Load reads the bytes and Parse walks the
 * JSON, using one Reader per planet and another for its clouds to check field names and types.
 * Text values pass through Substitute on the way. The first fault throws, so a caller gets either
 * the complete map or none, and Load puts the path in front of the message.
 */
#include "app/planet_config.h"

#include "data/tile_levels.h"
#include "platform/io/files.h"

#include <nlohmann/json.hpp>

#include <set>

namespace planet {

namespace {

using nlohmann::json;

// The model's field of each layer's base address.
constexpr PerLayer<const char*> LAYER_BASE_FIELDS = {
    "rgbFilenameBase", "normalFilenameBase", "specFilenameBase", "nightFilenameBase", "cloudsFilenameBase"};

// The layer address names are taken from LAYER_BASE_FIELDS, so they are accepted without being
// listed twice. Any other new model field must be added here, or OnlyKnown rejects files that use
// it.
const std::set<std::string> MODEL_FIELDS = [] {
    std::set<std::string> fields = {"headersFilename",   "cacheFilename", "ignoreClouds",
                                    "ignoreNightLights", "maxLod",        "clouds"};
    fields.insert(LAYER_BASE_FIELDS.begin(), LAYER_BASE_FIELDS.end());
    return fields;
}();
// Has to match the names ReadClouds looks up. A name only in this set would be accepted and
// ignored; a name only in ReadClouds could never be supplied, because OnlyKnown throws first.
const std::set<std::string> CLOUD_FIELDS = {
    "MeshRadius",        "Color",        "Brightness",    "RenderQueue",
    "RenderQueueOffset", "Radius",       "FadeNear",      "FadeInnerRadius",
    "FadeOuterRadius",   "CameraOffset", "LightingColor", "LightingBrightness",
    "RimColor"};

// Typed access to one JSON object. Each getter checks the type before converting, so a mistake is
// reported with the place and field instead of as a JSON library exception.
class Reader {
public:
    Reader(const json& object_, std::string where_) : object(object_), where(std::move(where_)) {}

    void OnlyKnown(const std::set<std::string>& known) const {
        for (const auto& [key, value] : object.items()) {
            if (known.count(key) == 0) {
                Fail(key, "is not a known field");
            }
        }
    }

    // Substitution happens here, so every text field may use the server token.
    std::string Text(const char* name, std::string_view server) const {
        const json& v = Required(name);
        if (!v.is_string()) {
            Fail(name, "must be a string");
        }
        return PlanetConfigFile::Substitute(v.get<std::string>(), server);
    }

    bool Flag(const char* name) const {
        const json& v = Required(name);
        if (!v.is_boolean()) {
            Fail(name, "must be true or false");
        }
        return v.get<bool>();
    }

    int Int(const char* name) const {
        const json& v = Required(name);
        // A value written 13.0 is stored as a floating-point number and is refused; 13 passes.
        if (!v.is_number_integer()) {
            Fail(name, "must be a whole number");
        }
        return v.get<int>();
    }

    // Optional fields keep `fallback` when absent.
    float Number(const char* name, float fallback) const {
        if (!object.contains(name)) {
            return fallback;
        }
        // Only absence gives the fallback. An explicit null is present, so it fails the type
        // check.
        const json& v = object.at(name);
        if (!v.is_number()) {
            Fail(name, "must be a number");
        }
        return v.get<float>();
    }
    int OptionalInt(const char* name, int fallback) const {
        return object.contains(name) ? Int(name) : fallback;
    }
    bool OptionalFlag(const char* name, bool fallback) const {
        return object.contains(name) ? Flag(name) : fallback;
    }

    static platform::Color ColorOf(const json& v, const std::string& where, const char* name) {
        if (!v.is_array() || (v.size() != 3 && v.size() != 4)) {
            throw PlanetConfigError(where + ": " + name + " must be [r, g, b] or [r, g, b, a]");
        }
        // Alpha starts at 1, so [0.2, 0.4, 0.6] becomes an opaque colour. The size check above
        // keeps the index within these four slots.
        float c[4] = {0, 0, 0, 1};
        for (size_t i = 0; i < v.size(); ++i) {
            if (!v[i].is_number()) {
                throw PlanetConfigError(where + ": " + name + " must hold numbers");
            }
            c[i] = v[i].get<float>();
        }
        return {c[0], c[1], c[2], c[3]};
    }

    platform::Color Color(const char* name, platform::Color fallback) const {
        return object.contains(name) ? ColorOf(object.at(name), where, name) : fallback;
    }

    // A missing field and an empty list both return no keys. Keys keep the order of the file.
    std::vector<platform::GradientColorKey> Gradient(const char* name) const {
        std::vector<platform::GradientColorKey> keys;
        if (!object.contains(name)) {
            return keys;
        }
        const json& v = object.at(name);
        if (!v.is_array()) {
            Fail(name, "must be a list of {\"time\", \"color\"} keys");
        }
        for (const json& key : v) {
            if (!key.is_object() || !key.contains("time") || !key.at("time").is_number() ||
                !key.contains("color")) {
                Fail(name, "must be a list of {\"time\", \"color\"} keys");
            }
            keys.push_back({ColorOf(key.at("color"), where, name), key.at("time").get<float>()});
        }
        return keys;
    }

    // Builds messages such as "Model2_Earth.clouds: Radius must be a number".
    [[noreturn]] void Fail(const std::string& name, const std::string& what) const {
        throw PlanetConfigError(where + ": " + name + " " + what);
    }

private:
    const json& Required(const char* name) const {
        if (!object.contains(name)) {
            Fail(name, "is missing");
        }
        return object.at(name);
    }

    // A reference, so the parsed document must outlive the Reader; here both live inside Parse.
    const json& object;
    std::string where;
};

CloudLayerLook ReadClouds(const json& object, const std::string& where) {
    if (!object.is_object()) {
        throw PlanetConfigError(where + " must be an object");
    }
    const Reader r(object, where);
    r.OnlyKnown(CLOUD_FIELDS);
    // A default look supplies the fallbacks, so the defaults are set in one place, the struct
    // itself.
    CloudLayerLook look;
    look.MeshRadius = r.Number("MeshRadius", look.MeshRadius);
    look.Color = r.Color("Color", look.Color);
    look.Brightness = r.Number("Brightness", look.Brightness);
    look.RenderQueue = r.OptionalInt("RenderQueue", look.RenderQueue);
    look.RenderQueueOffset = r.OptionalInt("RenderQueueOffset", look.RenderQueueOffset);
    look.Radius = r.Number("Radius", look.Radius);
    look.FadeNear = r.OptionalFlag("FadeNear", look.FadeNear);
    look.FadeInnerRadius = r.Number("FadeInnerRadius", look.FadeInnerRadius);
    look.FadeOuterRadius = r.Number("FadeOuterRadius", look.FadeOuterRadius);
    look.CameraOffset = r.Number("CameraOffset", look.CameraOffset);
    look.LightingColor = r.Gradient("LightingColor");
    look.LightingBrightness = r.Gradient("LightingBrightness");
    look.RimColor = r.Gradient("RimColor");
    return look;
}

}  // namespace

// With the server given as "base//", "{server}/rgb" becomes "base/rgb". The search resumes behind
// each token in the input, so inserted text is never scanned again.
std::string PlanetConfigFile::Substitute(std::string_view value, std::string_view server) {
    static constexpr std::string_view TOKEN = "{server}";
    while (!server.empty() && server.back() == '/') {
        server.remove_suffix(1);
    }
    std::string out;
    size_t start = 0;
    for (size_t at = value.find(TOKEN); at != std::string_view::npos; at = value.find(TOKEN, start)) {
        out.append(value.substr(start, at - start));
        out.append(server);
        start = at + TOKEN.size();
    }
    out.append(value.substr(start));
    return out;
}

std::map<std::string, PlanetConfig> PlanetConfigFile::Parse(std::string_view text, std::string_view server) {
    // The false argument turns off the library's exceptions: broken text yields a discarded value,
    // which is reported below as a PlanetConfigError.
    const json root = json::parse(text, nullptr, false);
    if (root.is_discarded() || !root.is_object()) {
        throw PlanetConfigError("planets: not a JSON object");
    }
    std::map<std::string, PlanetConfig> out;
    for (const auto& [name, object] : root.items()) {
        if (!object.is_object()) {
            throw PlanetConfigError(name + " must be an object");
        }
        const Reader r(object, name);
        r.OnlyKnown(MODEL_FIELDS);
        PlanetConfig c;
        c.headersFilename = r.Text("headersFilename", server);
        c.cacheFilename = r.Text("cacheFilename", server);
        for (const SectorLayer layer : SECTOR_LAYERS) {
            c.layerBases[layer] = r.Text(LAYER_BASE_FIELDS[layer], server);
        }
        c.ignoreClouds = r.Flag("ignoreClouds");
        c.ignoreNightLights = r.Flag("ignoreNightLights");
        c.maxLod = r.Int("maxLod");
        if (c.maxLod < SERVER_LEVEL_OFFSET) {
            r.Fail("maxLod", "must be at least " + std::to_string(SERVER_LEVEL_OFFSET));
        }
        // Absent or null leaves clouds unset, whereas an empty object gives a look made wholly of
        // defaults.
        if (object.contains("clouds") && !object.at("clouds").is_null()) {
            c.clouds = ReadClouds(object.at("clouds"), name + ".clouds");
        }
        out.emplace(name, std::move(c));
    }
    return out;
}

std::map<std::string, PlanetConfig> PlanetConfigFile::Load(const std::string& path, std::string_view server) {
    // Read outside the try block, as a storage failure is to reach the caller unchanged.
    const std::vector<uint8_t> bytes = platform::Files::ReadAllBytes(path);
    try {
        // The view points into bytes, which stays alive through the call; the result holds its own
        // strings. An empty file fails as not being a JSON object.
        return Parse(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), server);
    } catch (const PlanetConfigError& e) {
        throw PlanetConfigError(path + ": " + e.what());
    }
}

}  // namespace planet
