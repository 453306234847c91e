#pragma once

#include "data/sector_layer.h"
#include "engine/m2_sector.h"
#include "engine/m2_view.h"
#include "engine/material_refresh.h"
#include "platform/core/behaviour.h"
#include "platform/core/handle.h"

#include <array>
#include <memory>
#include <optional>
#include <string>

namespace platform {
class AsyncOperation;
class Atmosphere;
class Camera;
class HttpRequest;
class Shader;
class Text;
class Texture2D;
}  // namespace platform

namespace planet {

class CloudsphereVariant;
class M2MeshSource;
class M2Object;
class M2TextureSource;
class M2Textures;

// One planet's globe: seeds and opens its cache file, builds the six root sectors of the cube-sphere and,
// once per frame, runs the view, the four sector passes and the texture loading queue. Only the active
// model runs; a hidden one keeps its tree and goes on where it stopped.
class M2Model : public platform::Behaviour, public MaterialRefresh {
public:
    M2Model();
    ~M2Model() override;
    M2Model(const M2Model&) = delete;
    M2Model& operator=(const M2Model&) = delete;

    // Scene values are marked "scene": the code never sets them.
    platform::Handle<CloudsphereVariant> cloudsphere2;  // scene; may be empty
    platform::Shader* shader = nullptr;                 // scene
    platform::Shader* cshader = nullptr;                // scene
    M2View view;
    platform::Camera* someCamera = nullptr;  // the main camera, fetched every frame
    std::string sourceName;                  // file name of cacheFilename
    std::string headersFilename;             // scene
    std::string cacheFilename;               // scene
    LayerBases layerBases;                   // scene; base addresses of the five layers
    std::unique_ptr<M2MeshSource> meshSource;
    std::unique_ptr<M2TextureSource> textureSource;
    bool ignoreClouds = false;       // scene
    bool ignoreNightLights = false;  // scene
    int maxLod = 0;                  // scene; texture sets exist for lod <= DeepestTexturedLod(maxLod)
    // The six faces by side; empty until created and after Clear.
    std::optional<std::array<M2Sector*, 6>> rootSectors;
    std::array<M2Textures*, 6> rootTextures{};
    bool rootsLoaded = false;
    bool isClosing = false;
    platform::Handle<platform::Text> output;  // scene; optional status text
    // The texture source's defaults, for inspection; nothing reads them.
    std::shared_ptr<platform::Texture2D> defTexture_spcWatter;
    std::shared_ptr<platform::Texture2D> defTexture_spcLand;
    std::shared_ptr<platform::Texture2D> defTexture_dif;
    std::shared_ptr<platform::Texture2D> defTextureMars_dif;
    std::shared_ptr<platform::Texture2D> defTextureMoon_dif;
    std::shared_ptr<platform::Texture2D> defTexture_nrm;
    std::shared_ptr<platform::Texture2D> defTexture_nig;
    std::shared_ptr<platform::Texture2D> defTexture_cld;
    platform::Handle<platform::Atmosphere> atmosphere;  // scene; may be empty
    M2RendererList renderers_;
    bool copyCacheFile = false;
    std::shared_ptr<platform::HttpRequest> cacheFileReq;
    std::shared_ptr<platform::AsyncOperation> cacheFileOps;
    bool componentsChecked = false;

    std::string& rgbFilenameBase() { return layerBases[SectorLayer::Rgb]; }
    std::string& normalFilenameBase() { return layerBases[SectorLayer::Normal]; }
    std::string& specFilenameBase() { return layerBases[SectorLayer::Spec]; }
    std::string& nightFilenameBase() { return layerBases[SectorLayer::Night]; }
    std::string& cloudsFilenameBase() { return layerBases[SectorLayer::Clouds]; }

    // Normalises cacheFilename and creates the model.
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    // Hook called once by Create before the sources are built.
    virtual void CheckComponents();

    // Seeds the cache file, builds the sources and the roots; returns at once while a seed copy runs or when
    // the roots exist.
    void Create();
    // Prepares the cache file and gives the roots their texture sets and render objects.
    void LoadRoots();
    // Flushes, frees all sectors and closes the cache file.
    void Clear();

    // The per-frame step.
    void OnUpdate() override;
    void OnFocus(bool focused) override;
    void OnPause(bool paused) override;
    void OnQuit() override;

    // The atmosphere's inner-renderer list when an atmosphere is set, else the model's own.
    M2RendererList& Renderers();
    // The cache file's path in persistent data.
    std::string SeedPath() const;

    // The horizon plane in camera space of a planet whose model space maps to camera space by
    // `localToCamera`; the largest component of its local scale is its radius.
    static platform::Plane HorizonPlane(const glm::mat4& localToCamera, const glm::vec3& localScale);
    static float HorizonRadius(const glm::vec3& localScale);

    // Times the radius: how far beyond the horizon plane a root may reach before it is dropped.
    static constexpr float HORIZON_TOLERANCE = -0.29f;
    static constexpr int ROOTS_CREATE_PER_FRAME = 30;
    static constexpr int CREATE_PER_FRAME = 5;

private:
    void FlushCache();
    void ReapplyAtmosphere();
};

}  // namespace planet
