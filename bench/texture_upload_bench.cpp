// A tile from its JPEG bytes to a mipmapped GL texture, the viewer's way (Texture2D::LoadImage, Apply, the
// GL texture cache) against the same steps done bare in this file: tjDecompress2 to four-byte pixels, a
// plain 2x2 box chain on the CPU and glTexSubImage2D of every level as RGBA8. The tiles are real ones,
// baked by planet-tiles' baker from the tests' synthetic Earth and encoded as the tile server stores them.
// Read the figures as ratios: BM_ViewerDecodeUpload / BM_BareDecodeUpload and / BM_BareDecode.

#include "platform/gl/gl_renderer.h"
#include "platform/host/headless_host.h"
#include "platform/render/shader.h"
#include "platform/render/texture2d.h"
#include "planet-tiles/bake/jpeg_encoder.h"
#include "planet-tiles/bake/sector_tile_baker.h"
#include "planet-tiles/tile_tree.h"

// The tests' synthetic source images.
#include "../tests/bake/synthetic_planet.h"

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>
#include <turbojpeg.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "allocation_counter.h"

namespace planet {
namespace {

constexpr int TILE = 256;
constexpr int TILES = 8;

struct Fixture {
    std::unique_ptr<platform::HeadlessHost> host;
    std::unique_ptr<platform::GlRenderer> renderer;
    std::string error;
    // Colour and normal tiles of neighbouring level-4 sectors, alternating.
    std::vector<std::vector<uint8_t>> jpegs;
};

void BakeTiles(Fixture& f) {
    const PlanetSources sources =
        testing::MakeSources(testing::MakeRasters(testing::SmoothPlanet(), 1024, 512));
    const SectorTileBaker baker(sources, TILE);
    SectorTiles tiles;
    JpegEncoder encoder;
    SectorLayerSet want{};
    want[static_cast<size_t>(SectorLayer::Rgb)] = true;
    want[static_cast<size_t>(SectorLayer::Normal)] = true;
    for (int i = 0; f.jpegs.size() < TILES; ++i) {
        baker.Bake(SectorKey{0, 4, 3 + i, 5}, want, tiles);
        for (const SectorLayer layer : {SectorLayer::Rgb, SectorLayer::Normal}) {
            // As the tile server stores them: normals at full chroma and a higher quality.
            const bool normal = layer == SectorLayer::Normal;
            std::vector<uint8_t> out;
            encoder.Encode(tiles.Pixels[static_cast<size_t>(layer)].data(), tiles.Size, tiles.Size, 3,
                           normal ? tiles::TileTree::NORMAL_QUALITY : tiles::TileTree::QUALITY, normal, out);
            f.jpegs.push_back(std::move(out));
        }
    }
}

Fixture& Shared() {
    static Fixture fixture = [] {
        Fixture f;
        BakeTiles(f);
        f.host = platform::HeadlessHost::Create(64, 64, f.error);
        if (!f.host) {
            return f;
        }
        const std::string folder = std::string(PLANET_SOURCE_DIR) + "/assets/shaders";
        platform::Shader::LoadFolder(folder);
        f.renderer = platform::GlRenderer::Create(folder, f.error);
        return f;
    }();
    return fixture;
}

// The bare steps' state: one decompressor, one pixel buffer per level, one GL texture.
struct Bare {
    tjhandle handle = tjInitDecompress();
    std::vector<std::vector<uint8_t>> levels;
    GLuint texture = 0;
    int levelCount = 0;

    Bare() {
        for (int size = TILE; size >= 1; size /= 2) {
            levels.emplace_back(static_cast<size_t>(size) * static_cast<size_t>(size) * 4);
        }
        levelCount = static_cast<int>(levels.size());
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        for (int level = 0, size = TILE; level < levelCount; ++level, size /= 2) {
            glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA8, size, size, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        }
    }
    Bare(const Bare&) = delete;
    Bare& operator=(const Bare&) = delete;
    ~Bare() {
        glDeleteTextures(1, &texture);
        tjDestroy(handle);
    }

    void Decode(const std::vector<uint8_t>& jpeg) {
        tjDecompress2(handle, jpeg.data(), static_cast<unsigned long>(jpeg.size()), levels[0].data(), TILE, 0,
                      TILE, TJPF_RGBA, TJFLAG_BOTTOMUP | TJFLAG_LIMITSCANS);
    }

    void Mips() {
        for (int level = 1, size = TILE / 2; level < levelCount; ++level, size /= 2) {
            const uint8_t* src = levels[static_cast<size_t>(level - 1)].data();
            uint8_t* dst = levels[static_cast<size_t>(level)].data();
            const auto stride = static_cast<size_t>(size) * 8;
            for (size_t y = 0; y < static_cast<size_t>(size); ++y) {
                const uint8_t* r0 = src + 2 * y * stride;
                const uint8_t* r1 = r0 + stride;
                for (size_t i = 0; i < static_cast<size_t>(size) * 4; ++i) {
                    const size_t x = (i / 4) * 8 + i % 4;
                    dst[y * static_cast<size_t>(size) * 4 + i] =
                        static_cast<uint8_t>((2u + r0[x] + r0[x + 4] + r1[x] + r1[x + 4]) / 4);
                }
            }
        }
    }

    void Upload() {
        glBindTexture(GL_TEXTURE_2D, texture);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        for (int level = 0, size = TILE; level < levelCount; ++level, size /= 2) {
            glTexSubImage2D(GL_TEXTURE_2D, level, 0, 0, size, size, GL_RGBA, GL_UNSIGNED_BYTE,
                            levels[static_cast<size_t>(level)].data());
        }
    }
};

void Finish(benchmark::State& state, int64_t allocationsBefore) {
    state.counters["allocs/tile"] =
        static_cast<double>(allocations.load() - allocationsBefore) / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations());
}

bool Ready(benchmark::State& state, Fixture& f) {
    if (!f.renderer) {
        state.SkipWithError(f.error.c_str());
        return false;
    }
    return true;
}

// The reference for decoding alone.
void BM_BareDecode(benchmark::State& state) {
    Fixture& f = Shared();
    if (!Ready(state, f)) {
        return;
    }
    Bare bare;
    size_t i = 0;
    const int64_t before = allocations.load();
    for (auto _ : state) {
        bare.Decode(f.jpegs[i++ % f.jpegs.size()]);
        benchmark::DoNotOptimize(bare.levels[0].data());
    }
    Finish(state, before);
}
BENCHMARK(BM_BareDecode)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

// The reference for the whole route.
void BM_BareDecodeUpload(benchmark::State& state) {
    Fixture& f = Shared();
    if (!Ready(state, f)) {
        return;
    }
    Bare bare;
    size_t i = 0;
    const int64_t before = allocations.load();
    for (auto _ : state) {
        bare.Decode(f.jpegs[i++ % f.jpegs.size()]);
        bare.Mips();
        bare.Upload();
        glFinish();
    }
    Finish(state, before);
}
BENCHMARK(BM_BareDecodeUpload)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

// The viewer's route: a pooled texture takes the next tile and is uploaded with its mip chain.
void BM_ViewerDecodeUpload(benchmark::State& state) {
    Fixture& f = Shared();
    if (!Ready(state, f)) {
        return;
    }
    platform::Texture2D texture(4, 4, platform::TextureFormat::RGB24, true);
    platform::GlTextureCache& cache = f.renderer->Textures();
    size_t i = 0;
    const int64_t before = allocations.load();
    for (auto _ : state) {
        if (!texture.LoadImage(f.jpegs[i++ % f.jpegs.size()])) {
            state.SkipWithError("a tile did not decode");
            break;
        }
        benchmark::DoNotOptimize(cache.Get(texture));
        glFinish();
    }
    Finish(state, before);
    cache.Release(texture.InstanceId());
}
BENCHMARK(BM_ViewerDecodeUpload)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

}  // namespace
}  // namespace planet

BENCHMARK_MAIN();
