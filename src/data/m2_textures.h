#pragma once

#include <array>
#include <cstdint>
#include <memory>

namespace platform {
class Texture2D;
class HttpRequest;
class AsyncOperation;
}  // namespace platform

namespace planet {

class M2TextureSource;
class SectorFileItem;

// One sector's five textures and the state of getting them. Pooled: never destroyed, re-targeted to other
// sectors by the texture pool and the loading queue.
class M2Textures {
public:
    M2Textures();

    bool cached = false;   // lies in the history of M2TexturesCache
    bool needed = false;   // asked for this frame while queued
    bool loading = false;  // downloads in flight
    bool changed = false;  // textures (re)created since the render object last applied them
    M2TextureSource* textureSource = nullptr;
    SectorFileItem* fileCacheItem = nullptr;  // null while not attached to a sector
    int32_t side = 0;
    int32_t lod = 0;
    int32_t lodx = 0;
    int32_t lody = 0;
    float normalStrength = 1.0f;
    std::shared_ptr<platform::Texture2D> mainTexture;
    std::shared_ptr<platform::Texture2D> normalTexture;
    std::shared_ptr<platform::Texture2D> specTexture;
    std::shared_ptr<platform::Texture2D> nightTexture;
    std::shared_ptr<platform::Texture2D> cloudsTexture;
    bool ignoreNightLights = false;
    bool loadTextures = false;
    bool loadTextures_rgb = false;
    bool loadTextures_night = false;
    bool loadTextures_clouds = false;
    bool loadTextures_spec = false;
    bool loadTextures_norm = false;
    std::array<std::shared_ptr<platform::HttpRequest>, 5> _req;
    std::array<std::shared_ptr<platform::AsyncOperation>, 5> _ops;
    int64_t _fptr = -1;
    int32_t id = 0;

    // Same source object and equal key.
    bool Compare(const M2Textures& t) const;
    bool Compare(int32_t s, int32_t l, int32_t x, int32_t y, const M2TextureSource* source) const;
    // Stores identity and record and marks every layer as pending.
    void SetParams(int32_t s, int32_t l, int32_t x, int32_t y, M2TextureSource* source, SectorFileItem* item);
    // True when the set may be handed to a sector; creates pending textures within the frame's budget.
    bool CheckLoading();
};

}  // namespace planet
