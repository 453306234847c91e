// CPU time of one full per-frame step of a planet model with its sector tree settled, the camera at 280 km
// (1 + 280/6371 radii) above a place, and the heap allocations such a frame makes (target: none).

#include "data/m2_texture_loader.h"
#include "data/m2_textures_cache.h"
#include "engine/m2_model.h"
#include "engine/m2_object_cache.h"
#include "engine/m2_sector.h"
#include "engine/m2_sector_cache.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/device/screen.h"
#include "platform/io/http_request.h"
#include "platform/io/paths.h"
#include "platform/math/rotation.h"
#include "platform/render/camera.h"
#include "platform/render/shader.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "allocation_counter.h"

namespace planet {
namespace {

constexpr int MAX_LOD = 11;  // records and texture sets down to lod 3
constexpr int LEVELS = MAX_LOD - 8 + 1;
constexpr uint8_t HEADER_ONLY = 1 | 4 | 8 | 16 | 32;

void Put(std::vector<uint8_t>& out, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
}

// A cache file whose six record trees are complete down to lod LEVELS - 1, every layer uniform: the whole
// tree is drawn with default textures and nothing is downloaded, so the frame measured is the tree's own.
std::vector<uint8_t> CacheFile() {
    constexpr int64_t HEADER = 56;
    constexpr int64_t RECORD = 45;
    int64_t perSide = 0;
    for (int lod = 0; lod < LEVELS; ++lod) {
        perSide += int64_t{1} << (2 * lod);
    }
    std::vector<uint8_t> out;
    Put(out, 2, 4);
    Put(out, MAX_LOD, 4);
    for (int side = 0; side < 6; ++side) {
        Put(out, static_cast<uint64_t>(HEADER + RECORD * perSide * side), 8);
    }
    for (int side = 0; side < 6; ++side) {
        const int64_t base = HEADER + RECORD * perSide * side;
        // Records level by level, row-major; child c of (lod, x, y) is (lod + 1, 2x + (c & 1), 2y + (c >>
        // 1)).
        std::vector<int64_t> levelStart;
        int64_t index = 0;
        for (int lod = 0; lod < LEVELS; ++lod) {
            levelStart.push_back(index);
            index += int64_t{1} << (2 * lod);
        }
        for (int lod = 0; lod < LEVELS; ++lod) {
            const int n = 1 << lod;
            for (int y = 0; y < n; ++y) {
                for (int x = 0; x < n; ++x) {
                    Put(out, HEADER_ONLY, 1);
                    Put(out, static_cast<uint64_t>(-1), 8);
                    Put(out, 0, 4);
                    for (int c = 0; c < 4; ++c) {
                        int64_t child = -1;
                        if (lod + 1 < LEVELS) {
                            const int cx = 2 * x + (c & 1);
                            const int cy = 2 * y + (c >> 1);
                            child =
                                base + RECORD * (levelStart[static_cast<size_t>(lod + 1)] + cy * 2 * n + cx);
                        }
                        Put(out, static_cast<uint64_t>(child), 8);
                    }
                }
            }
        }
    }
    return out;
}

int CountSectors(const M2Sector* s) {
    if (s == nullptr) {
        return 0;
    }
    return 1 + CountSectors(s->children[0]) + CountSectors(s->children[1]) + CountSectors(s->children[2]) +
           CountSectors(s->children[3]);
}

// The planet scene: a main camera 280 km above a place on side 5, one model, the tree settled.
class Scene {
public:
    Scene() {
        platform::Log::SetQuiet(true);
        platform::Screen::SetSize(1280, 720);
        folder =
            std::filesystem::temp_directory_path() / ("planet_model_bench_" + std::to_string(::getpid()));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        const std::vector<uint8_t> bytes = CacheFile();
        std::ofstream(folder / "earth.cache", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        platform::Paths::SetPersistentDataPath(folder.string());
        platform::Paths::SetStreamingAssetsPath((folder / "streaming").string());

        engine = std::make_unique<platform::Engine>();
        engine->SetFixedDeltaTime(1.0 / 60.0);
        engine->SetPhaseHook(platform::FramePhase::HttpPump, [] { platform::Http::Pump(); });
        platform::SceneObject& cameraObject = engine->CreateObject("Main Camera");
        cameraObject.SetTag(platform::Camera::MAIN_CAMERA_TAG);
        platform::Camera& camera = cameraObject.AddComponent<platform::Camera>();
        camera.SetNearClipPlane(0.0005f);
        camera.SetFarClipPlane(100.0f);
        const glm::vec3 place = glm::normalize(glm::vec3(0.3f, 0.2f, -1.0f));
        cameraObject.Transform().SetPosition(place * (1.0f + 280.0f / 6371.0f));
        cameraObject.Transform().SetRotation(platform::LookRotation(-place));

        platform::SceneObject& object = engine->CreateObject("Model2_Earth");
        object.SetActive(false);
        model = &object.AddComponent<M2Model>();
        model->cacheFilename = "earth.cache";
        model->maxLod = MAX_LOD;
        model->rgbFilenameBase() = "http://127.0.0.1:9/rgb/";
        model->shader = platform::Shader::Register("bench/surface");
        model->cshader = platform::Shader::Register("bench/clouds");
        object.SetActive(true);

        int stable = 0;
        int last = -1;
        for (int frame = 0; frame < 300 && stable < 20; ++frame) {
            engine->RunFrame();
            const int now = Sectors();
            stable = now == last ? stable + 1 : 0;
            last = now;
        }
    }
    ~Scene() {
        engine.reset();
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }

    int Sectors() const {
        if (!model->rootSectors) {
            return 0;
        }
        int n = 0;
        for (const M2Sector* root : *model->rootSectors) {
            n += CountSectors(root);
        }
        return n;
    }

    std::filesystem::path folder;
    std::unique_ptr<platform::Engine> engine;
    M2Model* model = nullptr;
};

void BM_ModelFrameSettled(benchmark::State& state) {
    Scene scene;
    if (!scene.model->rootsLoaded) {
        state.SkipWithError("the roots did not load");
        return;
    }
    // Warm: a few steps so that every reused buffer has reached its size.
    for (int i = 0; i < 10; ++i) {
        scene.model->OnUpdate();
    }
    const int sectors = scene.Sectors();
    // Counted outside the benchmark's own bookkeeping as well.
    const uint64_t quietStart = allocations;
    for (int i = 0; i < 1000; ++i) {
        scene.model->OnUpdate();
    }
    const uint64_t quiet = allocations - quietStart;
    const uint64_t before = allocations;
    int64_t frames = 0;
    for (auto _ : state) {
        scene.model->OnUpdate();
        ++frames;
    }
    state.counters["sectors"] = sectors;
    state.counters["allocs_in_1000_frames"] = static_cast<double>(quiet);
    state.counters["drawn"] = static_cast<double>(scene.model->renderers_.size());
    state.counters["allocs_per_frame"] =
        frames > 0 ? static_cast<double>(allocations - before) / static_cast<double>(frames) : 0.0;
    if (scene.Sectors() != sectors) {
        state.SkipWithError("the tree was not settled");
    }
}
BENCHMARK(BM_ModelFrameSettled)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace planet

BENCHMARK_MAIN();
