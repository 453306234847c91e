/*
 * Times the noise functions one call per iteration, in two, three and four dimensions plus the
 * seamless and blurred variants, and then the building of a complete noise texture from them. The
 * single-call benchmarks run XNoise::Init before their loop, so the setup is not timed, and move
 * the coordinates after each call. Results go through DoNotOptimize, since the compiler could
 * otherwise drop calls whose value is unused.
 */
#include "data/noise_texture.h"
#include "data/x_noise.h"

#include <benchmark/benchmark.h>

#include <vector>

using planet::XNoise;

namespace {

// Walks a short irregular path so successive calls land in different cells.
constexpr float STEP_X = 0.137f;
constexpr float STEP_Y = 0.071f;

void BM_Noise2D(benchmark::State& state) {
    XNoise::Init();
    float x = 0.0f;
    float y = 0.0f;
    for (auto _ : state) {
        benchmark::DoNotOptimize(XNoise::Noise(x, y));
        x += STEP_X;
        y += STEP_Y;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Noise2D);

void BM_Noise3D(benchmark::State& state) {
    XNoise::Init();
    float x = 0.0f;
    float y = 0.0f;
    for (auto _ : state) {
        // The third coordinate is derived from the other two, so it moves as well without a step
        // of its own.
        benchmark::DoNotOptimize(XNoise::Noise(x, y, x - y));
        x += STEP_X;
        y += STEP_Y;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Noise3D);

void BM_Noise4D(benchmark::State& state) {
    XNoise::Init();
    float x = 0.0f;
    float y = 0.0f;
    for (auto _ : state) {
        benchmark::DoNotOptimize(XNoise::Noise(x, y, x - y, x + y));
        x += STEP_X;
        y += STEP_Y;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Noise4D);

void BM_SeamlessNoise(benchmark::State& state) {
    XNoise::Init();
    float u = 0.0f;
    for (auto _ : state) {
        benchmark::DoNotOptimize(XNoise::SeamlessNoise(u, 1.0f - u, 64.0f, 64.0f, 0.0f));
        // Exactly 1/256, one pixel of a 256-pixel row, and representable in a float without
        // rounding.
        u += 0.00390625f;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SeamlessNoise);

void BM_BlurredNoise4D(benchmark::State& state) {
    XNoise::Init();
    float x = 0.0f;
    for (auto _ : state) {
        benchmark::DoNotOptimize(XNoise::BlurredNoise(0.25f, x, 0.5f, -x, 1.5f));
        x += STEP_X;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BlurredNoise4D);

// The whole 256x256 texture: six seamless evaluations per pixel.
void BM_NoiseTextureBuild(benchmark::State& state) {
    // Declared outside the loop so that the same vector is handed to every build.
    std::vector<platform::Color> pixels;
    for (auto _ : state) {
        planet::BuildNoiseTexturePixels(pixels);
        benchmark::DoNotOptimize(pixels.data());
    }
    // Counts pixels, 65536 per iteration, not noise evaluations, so the rate is not directly
    // comparable with the single-call benchmarks.
    state.SetItemsProcessed(state.iterations() * planet::NOISE_TEXTURE_SIZE * planet::NOISE_TEXTURE_SIZE);
    state.SetLabel("items = pixels");
}
BENCHMARK(BM_NoiseTextureBuild)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
