#pragma once

#include "platform/render/color.h"

#include <vector>

namespace planet {

// Width and height of the detail-noise texture the planet materials sample.
constexpr int NOISE_TEXTURE_SIZE = 256;

// Fills pixels (resized to NOISE_TEXTURE_SIZE squared, storage reused) with the tiling detail noise,
// row-major with row 0 first, which is the texture's bottom row. Red holds fine noise of three octaves, green
// coarse noise, blue a blend of very coarse and coarse noise; alpha is 1. Runs XNoise::Init first.
void BuildNoiseTexturePixels(std::vector<platform::Color>& pixels);

}  // namespace planet
