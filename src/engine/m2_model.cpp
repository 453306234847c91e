#include "engine/m2_model.h"

#include "data/cache_file_check.h"
#include "data/m2_texture_loader.h"
#include "data/m2_texture_source.h"
#include "data/m2_textures.h"
#include "data/m2_textures_cache.h"
#include "data/planet_table.h"
#include "data/sector_file_cache.h"
#include "engine/altitude_floor.h"
#include "engine/cloudsphere_variant.h"
#include "engine/m2_mesh_source.h"
#include "engine/m2_object.h"
#include "engine/m2_object_cache.h"
#include "engine/m2_sector_cache.h"
#include "platform/core/errors.h"
#include "platform/core/log.h"
#include "platform/core/transform.h"
#include "platform/core/view_streaming.h"
#include "platform/io/download_progress.h"
#include "platform/io/files.h"
#include "platform/io/http_request.h"
#include "platform/io/paths.h"
#include "platform/math/matrix.h"
#include "platform/math/plane.h"
#include "platform/render/atmosphere.h"
#include "platform/render/camera.h"
#include "platform/ui/text.h"
#include "services/network_monitor.h"
#include "services/storage_failure.h"
#include "services/viewer_settings.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>

namespace planet {

namespace {

// A file URL for a local path, with everything but unreserved characters and separators percent-encoded.
std::string FileUrl(const std::string& path) {
    const std::string absolute = std::filesystem::absolute(path).lexically_normal().string();
    std::string url = "file://";
    for (const char ch : absolute) {
        // The character classification functions are undefined for negative values, so bytes above
        // 127 must be made unsigned first.
        const auto c = static_cast<unsigned char>(ch);
        if (std::isalnum(c) != 0 || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
            url.push_back(ch);
        } else {
            // Room for the percent sign, two hex digits and the terminator; a space becomes %20.
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", c);
            url.append(escaped);
        }
    }
    return url;
}

// A seed beside a web page rather than on the device.
bool IsRemote(const std::string& source) {
    return source.starts_with("http://") || source.starts_with("https://");
}

// The name the user knows the planet by: its cache file's, without the extension.
std::string PlanetName(const std::string& fileName) {
    const size_t dot = fileName.rfind('.');
    return dot == std::string::npos || dot == 0 ? fileName : fileName.substr(0, dot);
}

}  // namespace

M2Model::M2Model() = default;

M2Model::~M2Model() {
    // The pooled sectors outlive this model; they must not keep matching sources that are going away.
    if (meshSource != nullptr || textureSource != nullptr) {
        // The destructor body runs before the members are destroyed, so both sources still exist
        // while the pools drop their references.
        M2SectorCache::ForgetSources(meshSource.get(), textureSource.get());
        M2ObjectCache::ForgetSources(meshSource.get(), textureSource.get());
        M2TexturesCache::ForgetSource(textureSource.get());
    }
}

// With an atmosphere attached, the sectors' renderers go into its list instead of the planet's
// own. The choice is made anew on each call.
M2RendererList& M2Model::Renderers() {
    if (platform::Atmosphere* a = atmosphere.Get()) {
        return a->InnerRenderers();
    }
    return renderers_;
}

std::string M2Model::SeedPath() const {
    return platform::Files::Combine(platform::Paths::PersistentDataPath(),
                                    platform::Files::FileName(cacheFilename));
}

void M2Model::OnEnable() {
    const char separator = platform::Files::DirectorySeparator();
    // Separators are unified before the file name is cut out, so a path written for another
    // platform still splits correctly.
    for (char& c : cacheFilename) {
        if (c == '\\' || c == '/') {
            c = separator;
        }
    }
    sourceName = platform::Files::FileName(cacheFilename);
    Create();
}

void M2Model::OnDisable() {
    // Hidden while its seed was on its way: the bar is this model's no longer (the download goes on, and
    // shows again with the model).
    if (!rootSectors) {
        platform::DownloadProgress::Hide();
    }
}

void M2Model::OnDestroy() {
    Clear();
}

void M2Model::CheckComponents() {
    componentsChecked = true;
}

void M2Model::Create() {
    const std::string fileName = platform::Files::FileName(cacheFilename);
    const std::string seedPath = SeedPath();
    if (!platform::Files::Exists(seedPath)) {
        const std::string source = platform::Files::Combine(platform::Paths::StreamingAssetsPath(), fileName);
        const bool remote = IsRemote(source);
        if (!copyCacheFile) {
            // A seed that must be downloaded is a download like the tiles: it waits until they are allowed,
            // and the user sees what the globe waits for.
            if (remote && !NetworkMonitor::Available()) {
                platform::DownloadProgress::Waiting(PlanetName(fileName));
                return;
            }
            cacheFileReq = platform::HttpRequest::Get(remote ? source : FileUrl(source));
            cacheFileOps = cacheFileReq;
            copyCacheFile = true;
            return;
        }
        if (!cacheFileReq->IsDone()) {
            if (remote) {
                platform::DownloadProgress::Show(PlanetName(fileName), cacheFileReq->ReceivedBytes(),
                                                 cacheFileReq->ExpectedBytes());
            }
            return;
        }
        if (remote) {
            platform::DownloadProgress::Hide();
        }
        if ((cacheFileReq->IsNetworkError() || cacheFileReq->IsHttpError()) &&
            !platform::Files::Exists(source)) {
            // Shipping no seed is a set-up of its own, not a fault: the headers file builds the cache file.
            platform::Log::Info("no seed file " + source + ": the cache file comes from the headers file");
        } else if (cacheFileReq->IsNetworkError() || cacheFileReq->IsHttpError()) {
            platform::Log::Error(cacheFileReq->Error());
        } else if (const std::string problem = CheckCacheFile(cacheFileReq->Bytes()); !problem.empty()) {
            // A seed that would never open as a cache file is not copied; the headers file builds it instead.
            platform::Log::Error("unusable seed file " + cacheFileReq->Url() + ": " + problem);
        } else {
            try {
                platform::Files::WriteAllBytes(seedPath, cacheFileReq->Bytes());
            } catch (const platform::StorageError& e) {
                ReportStorageFailure(e);
            }
        }
        cacheFileReq.reset();
        cacheFileOps.reset();
    }
    copyCacheFile = false;
    if (rootSectors) {
        return;
    }
    if (!componentsChecked) {
        CheckComponents();
    }
    if (meshSource == nullptr) {
        meshSource = std::make_unique<M2MeshSource>();
    }
    if (textureSource == nullptr) {
        textureSource = std::make_unique<M2TextureSource>();
        M2TextureSource& source = *textureSource;
        source.sourceName = sourceName;
        source.sourceID = PlanetTable::SourceIdOf(sourceName);
        source.pathCache = seedPath;
        source.layerBases = layerBases;
        source.ignoreClouds = ignoreClouds;
        source.ignoreNightLights = ignoreNightLights;
        source.maxLod = maxLod;
        source.CreateDefaultTextures();
        defTexture_spcWatter = source.defTexture_spcWatter;
        defTexture_spcLand = source.defTexture_spcLand;
        defTexture_dif = source.defTexture_dif;
        defTextureMars_dif = source.defTextureMars_dif;
        defTextureMoon_dif = source.defTextureMoon_dif;
        defTexture_nrm = source.defTexture_nrm;
        defTexture_nig = source.defTexture_nig;
        defTexture_cld = source.defTexture_cld;
        if (!seedPath.empty()) {
            source.fileCache = std::make_unique<SectorFileCache>();
            try {
                source.fileCache->OpenCache(headersFilename, seedPath, layerBases, -1);
            } catch (const platform::StorageError& e) {
                ReportStorageFailure(e);
            } catch (const platform::InternalError& e) {
                // Not a usable cache file: kept aside, and the next frame starts again from the seed or the
                // headers file.
                if (SetCacheFileAside(seedPath, e.what())) {
                    textureSource.reset();
                    return;
                }
                throw;
            }
        }
    }
    rootSectors.emplace();
    rootSectors->fill(nullptr);
    rootTextures.fill(nullptr);
    rootsLoaded = false;
    LoadRoots();
}

void M2Model::LoadRoots() {
    if (!cacheFilename.empty() && textureSource->fileCache != nullptr) {
        try {
            if (!textureSource->fileCache->Prepare()) {
                return;
            }
            textureSource->TakeDepthFromFile();
        } catch (const platform::StorageError& e) {
            ReportStorageFailure(e);
        }
    }
    M2TextureSource::maxCreatePerFrame = ROOTS_CREATE_PER_FRAME;
    // The frame's budget starts here while the roots load: what another planet's frames spent must not
    // keep this one's roots from ever getting their sets.
    M2TextureSource::createCounter = 0;
    const M2SectorSources sources{meshSource.get(), textureSource.get(), shader, cshader, cloudsphere2.Get()};
    bool allLoaded = true;
    for (int side = 0; side < 6; ++side) {
        const SectorKey key{side, 0, 0, 0};
        M2Sector*& root = (*rootSectors)[static_cast<size_t>(side)];
        if (root == nullptr) {
            root = M2SectorCache::AllocSector(side, key, nullptr, sources);
        } else {
            // Made while the file could not be opened: its record is read now that it may be.
            root->ReadMissingRecord();
        }
        M2Textures*& rootSet = rootTextures[static_cast<size_t>(side)];
        if (rootSet != nullptr) {
            continue;
        }
        // Before the first view a root is taken as drawn at the size where it would split; once seen, its
        // set is decoded finer if the root is drawn larger.
        constexpr auto ROOT_TEXELS = static_cast<int32_t>(M2Sector::SPLIT_SIZE * M2Sector::TEXELS_PER_PIXEL);
        M2Textures* t = M2TexturesCache::AllocTextures(key, textureSource.get(), &root->fileCacheItem, false,
                                                       ROOT_TEXELS);
        if (t == nullptr) {
            allLoaded = false;
            // Until its set arrives the root is drawn in the planet's default colours: a globe, never a
            // hole with the markers seen through it.
            if (root->sectorObject == nullptr) {
                root->sectorObject = M2ObjectCache::AllocSectorObject(key, sources, nullptr, nullptr);
                root->SetActive(true, &Owner(), Renderers());
            }
            continue;
        }
        rootSet = t;
        if (root->sectorObject != nullptr) {
            root->sectorObject->textures = t;
            root->sectorObject->UpdateMesh(t, true);
            root->sectorObject->TextureToObject(false, t);
        } else {
            root->sectorObject = M2ObjectCache::AllocSectorObject(key, sources, t, t);
        }
        root->textures = t;
        root->SetActive(true, &Owner(), Renderers());
    }
    if (allLoaded) {
        ReapplyAtmosphere();
        M2TextureSource::maxCreatePerFrame = CREATE_PER_FRAME;
        rootsLoaded = true;
    }
}

void M2Model::OnUpdate() {
    if (isClosing) {
        return;
    }
    randomTextureResetEnabled = true;
    if (!rootSectors) {
        Create();
        if (!rootSectors) {
            return;
        }
    }
    if (!rootsLoaded) {
        LoadRoots();
        M2TextureLoader::ProcessLoading();
        if (!rootsLoaded) {
            return;
        }
    }

    // The shown planet's tree sets how near the camera may come.
    ViewerSettings::CameraAltitudeFloor(AltitudeFloor(textureSource->maxLod));

    someCamera = platform::Camera::Main();
    if (someCamera == nullptr) {
        return;
    }
    // The head's orientation when an XR display shows the world through the camera.
    glm::quat eyeRotation(1.0f, 0.0f, 0.0f, 0.0f);
    if (const auto& head = someCamera->XrHeadView()) {
        eyeRotation = glm::normalize(head->Rotation);
    }
    const platform::Transform& transform = Transform();
    view.UpdateView(*someCamera, eyeRotation, transform);

    M2TextureSource::createCounter = 0;
    // Before the flags are cleared: the answers for sets asked for last frame are made into textures first.
    M2TextureLoader::FinishDownloads();
    M2TextureLoader::ClearNeededFlags();
    M2TexturesCache::NoteBudget();

    const platform::Plane horizon = HorizonPlane(view.localToCameraMatrix, transform.LocalScale());
    const float tolerance = HorizonRadius(transform.LocalScale()) * HORIZON_TOLERANCE;

    std::array<M2Sector*, 6>& roots = *rootSectors;
    for (M2Sector* root : roots) {
        root->UpdateHints(horizon, view, tolerance);
    }
    platform::SceneObject* parentObject = &Owner();
    M2RendererList& renderers = Renderers();
    bool treeChanged = false;
    for (M2Sector* root : roots) {
        treeChanged |= root->UpdateSectors(parentObject, renderers);
    }
    bool changed = treeChanged;
    for (M2Sector* root : roots) {
        root->UpdateTextures();
    }
    objectToRandomResetTexture = nullptr;
    randomTextureToReset = nullptr;
    for (M2Sector* root : roots) {
        changed |= root->UpdateObjects(view, parentObject, nullptr, renderers, false);
    }
    // In a frame that touched no material, the one refreshed longest ago gets its textures again.
    if (randomTextureResetEnabled && objectToRandomResetTexture != nullptr) {
        objectToRandomResetTexture->TextureToObject(false, randomTextureToReset);
    }
    if (changed) {
        ReapplyAtmosphere();
    }
    // Said before the queue runs: a set it finishes now is drawn from the next frame on.
    if (!treeChanged && !M2TextureLoader::AnyNeeded() &&
        std::all_of(roots.begin(), roots.end(), [](const M2Sector* root) { return root->Streamed(); })) {
        platform::ViewStreaming::ReportStreamed();
    }
    M2TextureLoader::ProcessLoading();
    if (platform::Text* text = output.Get()) {
        if (M2TextureLoader::strLoading != M2TextureLoader::strLoading2) {
            text->SetText(M2TextureLoader::strLoading);
            M2TextureLoader::strLoading2 = M2TextureLoader::strLoading;
        }
    }
}

float M2Model::HorizonRadius(const glm::vec3& localScale) {
    // With unequal scales the longest axis counts, so the sphere used for the horizon encloses the
    // whole planet.
    return std::max(localScale.x, std::max(localScale.y, localScale.z));
}

platform::Plane M2Model::HorizonPlane(const glm::mat4& localToCamera, const glm::vec3& localScale) {
    // The plane of the circle where the eye's tangent lines touch the sphere, seen from the planet's centre
    // in camera space. With the eye inside the sphere the distance is not a number and nothing is dropped.
    const glm::vec3 c = platform::MultiplyPoint(localToCamera, glm::vec3(0.0f));
    const float m = glm::length(c);
    const float radius = HorizonRadius(localScale);
    // t is the length of the tangent line from the eye and rt the radius of the circle it touches.
    // For an eye at distance 2 from a sphere of radius 1, t = 1.732 and rt = 0.866.
    const float t = std::sqrt(m * m - radius * radius);
    const float rt = radius * t / m;
    platform::Plane horizon;
    horizon.Normal = -c / m;
    // This is the distance from the eye to the plane, with the normal pointing from the planet
    // towards the eye. In the example it is sqrt(3 - 0.75) = 1.5, which puts the plane 0.5 from
    // the centre.
    horizon.Distance = std::sqrt(t * t - rt * rt);
    return horizon;
}

void M2Model::FlushCache() {
    // Does nothing before the texture source exists, so it can be called at any stage of creation.
    if (!cacheFilename.empty() && textureSource != nullptr) {
        textureSource->FlushCache();
    }
}

void M2Model::OnFocus(bool focused) {
    (void)focused;
    // Flushes on gaining as well as losing focus. Once closing has begun, OnQuit has already done
    // the flush.
    if (!isClosing) {
        FlushCache();
    }
}

void M2Model::OnPause(bool paused) {
    (void)paused;
    if (!isClosing) {
        FlushCache();
    }
}

void M2Model::OnQuit() {
    if (isClosing) {
        return;
    }
    // Set before the teardown, so that OnUpdate cannot create the planet again. If OnDestroy
    // follows, its Clear finds no roots and stops after the flush.
    isClosing = true;
    FlushCache();
    Clear();
}

void M2Model::ReapplyAtmosphere() {
    if (platform::Atmosphere* a = atmosphere.Get()) {
        a->ReapplyInnerMaterial();
    }
}

void M2Model::Clear() {
    // Pending data has to be written before the file cache is closed at the end.
    FlushCache();
    rootsLoaded = false;
    if (!rootSectors) {
        return;
    }
    platform::SceneObject* parentObject = &Owner();
    M2RendererList& renderers = Renderers();
    for (M2Sector*& root : *rootSectors) {
        if (root == nullptr) {
            continue;
        }
        // The root is deactivated while it still belongs to this planet; after FreeSector the pool
        // may hand it to another one.
        root->SetActive(false, parentObject, renderers);
        M2SectorCache::FreeSector(root);
        root = nullptr;
    }
    // An empty rootSectors is what makes OnUpdate start over with Create, unless the planet is
    // closing.
    rootSectors.reset();
    ReapplyAtmosphere();
    if (textureSource != nullptr && textureSource->fileCache != nullptr) {
        // A failure while closing is reported rather than passed on, so it does not interrupt the
        // caller's teardown.
        try {
            textureSource->fileCache->CloseCache();
        } catch (const platform::StorageError& e) {
            ReportStorageFailure(e);
        }
    }
}

}  // namespace planet
