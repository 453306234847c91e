/*
 * Computes a square colour image by sampling seamless noise at several frequencies for each pixel.
 */
#include "data/noise_texture.h"

#include "data/x_noise.h"

#include <algorithm>

namespace planet {

void BuildNoiseTexturePixels(std::vector<platform::Color>& pixels) {
    XNoise::Init();
    constexpr int size = NOISE_TEXTURE_SIZE;
    pixels.resize(static_cast<size_t>(size) * size);
    for (int y = 0; y < size; y++) {
        // Coordinates run from 0 to 255/256 and stop short of 1, so the last row does not
        // duplicate the first when the image tiles.
        const float v = static_cast<float>(y) / 256.0f;
        for (int x = 0; x < size; x++) {
            const float u = static_cast<float>(x) / 256.0f;
            const auto n = [u, v](float k) { return XNoise::SeamlessNoise(u, v, k, k, 0.0f); };
            const float n16 = n(16.0f);
            // The weights add up to 0.9: noise between -1 and 1 gives 0.05 to 0.95, and the clamp
            // acts only beyond that.
            const float red =
                std::clamp((0.4f * n(64.0f) + 0.3f * n(128.0f) + 0.2f * n(256.0f)) * 0.5f + 0.5f, 0.0f, 1.0f);
            // Only red is clamped; green and blue keep the raw blend.
            const float green = n16 * 0.5f + 0.5f;
            const float blue = (n(6.0f) * 0.5f + n16 * 0.5f) * 0.5f + 0.5f;
            pixels[static_cast<size_t>(y) * size + static_cast<size_t>(x)] =
                platform::Color(red, green, blue, 1.0f);
        }
    }
}

}  // namespace planet
