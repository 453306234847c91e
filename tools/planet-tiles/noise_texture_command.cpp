#include "planet-tiles/commands.h"

#include "data/noise_texture.h"
#include "platform/io/png_file.h"
#include "platform/render/color.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <vector>

namespace tiles {

namespace {

constexpr const char* USAGE = "usage: planet-tiles noise-texture OUT.png\n";

}  // namespace

int RunNoiseTexture(int argc, char** argv) {
    if (argc == 1 && (std::strcmp(argv[0], "--help") == 0 || std::strcmp(argv[0], "-h") == 0)) {
        std::fputs(USAGE, stdout);
        return 0;
    }
    if (argc != 1 || argv[0][0] == '\0' || argv[0][0] == '-') {
        std::fputs("planet-tiles noise-texture: expected exactly one output file\n", stderr);
        std::fputs(USAGE, stderr);
        return 2;
    }
    const char* out = argv[0];

    std::vector<platform::Color> pixels;
    planet::BuildNoiseTexturePixels(pixels);
    // Quantised as the texture stores its RGBA32 pixels.
    std::vector<uint8_t> bytes;
    bytes.reserve(pixels.size() * 4);
    for (const platform::Color& color : pixels) {
        const platform::Color32 c(color);
        bytes.insert(bytes.end(), {c.r, c.g, c.b, c.a});
    }
    try {
        platform::WritePng(out, planet::NOISE_TEXTURE_SIZE, planet::NOISE_TEXTURE_SIZE, 4, bytes,
                           platform::RowOrder::BottomUp);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "planet-tiles noise-texture: %s\n", e.what());
        return 1;
    }
    std::printf("wrote %s (%dx%d RGBA)\n", out, planet::NOISE_TEXTURE_SIZE, planet::NOISE_TEXTURE_SIZE);
    return 0;
}

}  // namespace tiles
