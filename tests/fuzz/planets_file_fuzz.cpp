// The planets file (assets/planets.json or `--config`), parsed from arbitrary text.

#include "app/planet_config.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        planet::PlanetConfigFile::Parse(text, planet::PlanetConfigFile::DEFAULT_SERVER);
    } catch (const planet::PlanetConfigError&) {
    }
    return 0;
}
