#pragma once

// Fixtures of the sector tree and planet model tests: cache files with complete record trees, a planet's
// sources without a model, a scene with a main camera and planet models, and walks over a sector tree.

#include "../data/cache_file_builder.h"
#include "../data/texture_test_support.h"
#include "data/m2_texture_loader.h"
#include "data/m2_texture_source.h"
#include "data/m2_textures_cache.h"
#include "data/sector_file_cache.h"
#include "engine/m2_mesh_source.h"
#include "engine/m2_model.h"
#include "engine/m2_object_cache.h"
#include "engine/material_refresh.h"
#include "engine/m2_sector.h"
#include "engine/m2_sector_cache.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/device/screen.h"
#include "platform/io/http_request.h"
#include "platform/io/paths.h"
#include "platform/render/camera.h"
#include "platform/render/shader.h"
#include "services/network_monitor.h"
#include "services/storage_failure.h"
#include "services/viewer_settings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace planet::tree_testing {

using texture_testing::LogCapture;
using texture_testing::MakeJpeg;
using texture_testing::TempFolder;
using texture_testing::TileServer;

// Every layer uniform: the sector is drawn with default textures at once, nothing is downloaded.
constexpr uint8_t HEADER_ONLY = 1 | 4 | 8 | 16 | 32;

// Record offsets by side, level and row-major (y, x).
using TreeOffsets = std::vector<std::vector<std::vector<int64_t>>>;

inline int64_t OffsetOf(const TreeOffsets& offsets, int side, int lod, int x, int y) {
    const int n = 1 << lod;
    return offsets[static_cast<size_t>(side)][static_cast<size_t>(lod)][static_cast<size_t>(y * n + x)];
}

inline void WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A cache file whose six trees are complete for `levels` levels (lod 0 .. levels - 1), every record with
// `flags`; `edit` may change records before the file is written.
inline TreeOffsets WriteTreeFile(
    const std::filesystem::path& path, int levels, uint8_t flags, int32_t maxLod,
    const std::function<void(testing::CacheFileBuilder&, const TreeOffsets&)>& edit = {}) {
    testing::CacheFileBuilder builder;
    builder.maxLod = maxLod;
    TreeOffsets offsets = builder.AddFullTrees(levels, flags);
    if (edit) {
        edit(builder, offsets);
    }
    WriteBytes(path, builder.Build());
    return offsets;
}

// Back to empty pools and default budgets; every test starts and ends here.
inline void ResetPools() {
    StorageRecovered();
    M2SectorCache::Reset();
    M2ObjectCache::Reset();
    M2TextureLoader::Reset();
    M2TexturesCache::Reset();
    M2TextureSource::ResetBudget();
    MaterialRefresh::Reset();
}

// Surface and cloud shaders that declare nothing, for materials of sectors under test.
inline platform::Shader* SurfaceShader() {
    return platform::Shader::Register("tests/tree-surface");
}
inline platform::Shader* CloudShader() {
    return platform::Shader::Register("tests/tree-clouds");
}

// A planet's mesh and texture sources over a cache file, without a model. Only the colour layer is
// configured, served by nobody (downloads fail), so sets come from the file or from uniform flags.
class TestSources {
public:
    TestSources(const std::filesystem::path& cachePath, const std::string& name, int maxLod) {
        textureSource.sourceName = name;
        textureSource.sourceID = SourceID::Earth;
        textureSource.pathCache = cachePath.string();
        textureSource.rgbFilenameBase() = "http://127.0.0.1:9/rgb/";
        textureSource.maxLod = maxLod;
        textureSource.CreateDefaultTextures();
        textureSource.fileCache = std::make_unique<SectorFileCache>();
        textureSource.fileCache->OpenCache("", cachePath.string(), textureSource.layerBases, -1);
    }
    ~TestSources() { M2SectorCache::ForgetSources(&meshSource, &textureSource); }

    // A root sector with its own set, the way the model loads it (without a render object).
    M2Sector* Root(int side) {
        M2Sector* root = M2SectorCache::AllocSector(
            side, SectorKey{side, 0, 0, 0}, nullptr,
            M2SectorSources{&meshSource, &textureSource, SurfaceShader(), CloudShader(), nullptr});
        root->textures = M2TexturesCache::AllocTextures(SectorKey{side, 0, 0, 0}, &textureSource,
                                                        &root->fileCacheItem, false);
        return root;
    }

    M2MeshSource meshSource;
    M2TextureSource textureSource;
};

// Calls visit(sector) for the sector and its subtree, parents before children.
inline void Walk(M2Sector* sector, const std::function<void(M2Sector&)>& visit) {
    if (sector == nullptr) {
        return;
    }
    visit(*sector);
    for (int i = 0; i < 4; ++i) {
        Walk(sector->children[i], visit);
    }
}

inline int MaxDepth(M2Sector* root) {
    int depth = 0;
    Walk(root, [&](M2Sector& s) { depth = std::max(depth, s.key.lod); });
    return depth;
}

inline int CountSectors(M2Sector* root) {
    int n = 0;
    Walk(root, [&](M2Sector&) { ++n; });
    return n;
}

// The set a sector is drawn with: its own, else its nearest ancestor's.
inline M2Textures* UsedSet(const M2Sector& sector) {
    for (const M2Sector* s = &sector; s != nullptr; s = s->parent) {
        if (s->textures != nullptr) {
            return s->textures;
        }
    }
    return nullptr;
}

// A scene with a main camera looking along +z at the planet at the origin, the HTTP pump as frame-start
// hook, a fixed step, and folders for persistent data and streaming assets.
class ModelWorld {
public:
    ModelWorld() {
        ResetPools();
        // The shown model sets the camera's floor from its tree.
        ViewerSettings::ResetSettings();
        platform::Log::SetQuiet(true);
        platform::Screen::SetSize(1280, 720);
        engine.SetFixedDeltaTime(1.0 / 30.0);
        engine.SetPhaseHook(platform::FramePhase::HttpPump, [] { platform::Http::Pump(); });
        dataPath = folder.Path() / "data";
        streamingPath = folder.Path() / "streaming";
        std::filesystem::create_directories(dataPath);
        std::filesystem::create_directories(streamingPath);
        platform::Paths::SetPersistentDataPath(dataPath.string());
        platform::Paths::SetStreamingAssetsPath(streamingPath.string());
        cameraObject = &engine.CreateObject("Main Camera");
        cameraObject->SetTag(platform::Camera::MAIN_CAMERA_TAG);
        camera = &cameraObject->AddComponent<platform::Camera>();
        camera->SetNearClipPlane(0.0005f);
        camera->SetFarClipPlane(100.0f);
        camera->SetFieldOfView(60.0f);
        root = &engine.CreateObject("PlanetModelRoot");
        NetworkMonitor::Available(false);
    }
    ~ModelWorld() {
        platform::Http::WaitAll(10);
        // The models clear their trees into the pools as the engine destroys them; the pools go after.
        enginePtr.reset();
        ResetPools();
        ViewerSettings::ResetSettings();
        NetworkMonitor::Available(false);
        platform::Log::SetQuiet(false);
    }
    ModelWorld(const ModelWorld&) = delete;
    ModelWorld& operator=(const ModelWorld&) = delete;

    // A planet model object, filled the way the scene does, shown at once unless `show` is false.
    M2Model& AddModel(const std::string& objectName, const std::string& cacheFilename, int maxLod,
                      bool show = true) {
        platform::SceneObject& object = engine.CreateObject(objectName, root);
        object.SetActive(false);
        M2Model& model = object.AddComponent<M2Model>();
        model.cacheFilename = cacheFilename;
        model.maxLod = maxLod;
        model.rgbFilenameBase() = "http://127.0.0.1:9/rgb/";
        model.shader = SurfaceShader();
        model.cshader = CloudShader();
        if (show) {
            object.SetActive(true);
        }
        return model;
    }

    // The camera above the point (0, 0, -1) of the unit sphere, looking at the centre.
    void PlaceCamera(double altitudeRadii) {
        cameraObject->Transform().SetPosition(
            glm::vec3(0.0f, 0.0f, -static_cast<float>(1.0 + altitudeRadii)));
        cameraObject->Transform().SetRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            engine.RunFrame();
        }
    }

    TempFolder folder;
    std::filesystem::path dataPath;
    std::filesystem::path streamingPath;
    std::unique_ptr<platform::Engine> enginePtr = std::make_unique<platform::Engine>();
    platform::Engine& engine = *enginePtr;
    platform::SceneObject* cameraObject = nullptr;
    platform::Camera* camera = nullptr;
    platform::SceneObject* root = nullptr;
};

}  // namespace planet::tree_testing
