#pragma once

#include "data/sector_key.h"
#include "data/sector_layer.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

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
    SectorKey key;  // side, lod, lodx, lody; with textureSource, the identity of the set
    float normalStrength = 1.0f;
    // The five textures by layer, created on first use and decoded into again for every later sector.
    PerLayer<std::shared_ptr<platform::Texture2D>> layerTextures;
    // The colour texture's alpha is the gloss mask (the specular layer merged into it at decode, or the
    // opaque alpha of a decoded colour layer over uniform water); no separate gloss map is read then.
    bool glossInColour = false;
    bool ignoreNightLights = false;
    bool loadTextures = false;
    // Creation of the layer is still pending.
    SectorLayerSet loadLayers{};
    PerLayer<std::shared_ptr<platform::HttpRequest>> _req;
    PerLayer<std::shared_ptr<platform::AsyncOperation>> _ops;
    int64_t _fptr = -1;
    // Downloaded layers that could not be stored (full or read-only storage, no record): the set is made
    // from them for the rest of the session instead of being fetched again.
    PerLayer<std::optional<std::vector<uint8_t>>> held;
    int32_t id = 0;
    // The longest edge, in screen pixels, at which the sector that holds or asks for the set is drawn; 0
    // when not known. The layers are decoded no larger than that needs.
    int32_t texelsWanted = 0;
    // The longer side of the layers as decoded, and of the sector's images they were decoded from.
    int32_t texelsDecoded = 0;
    int32_t texelsInImage = 0;

    using TexturePtr = std::shared_ptr<platform::Texture2D>;
    TexturePtr& mainTexture() { return layerTextures[SectorLayer::Rgb]; }
    TexturePtr& normalTexture() { return layerTextures[SectorLayer::Normal]; }
    TexturePtr& specTexture() { return layerTextures[SectorLayer::Spec]; }
    TexturePtr& nightTexture() { return layerTextures[SectorLayer::Night]; }
    TexturePtr& cloudsTexture() { return layerTextures[SectorLayer::Clouds]; }
    const TexturePtr& mainTexture() const { return layerTextures[SectorLayer::Rgb]; }
    const TexturePtr& normalTexture() const { return layerTextures[SectorLayer::Normal]; }
    const TexturePtr& specTexture() const { return layerTextures[SectorLayer::Spec]; }
    const TexturePtr& nightTexture() const { return layerTextures[SectorLayer::Night]; }
    const TexturePtr& cloudsTexture() const { return layerTextures[SectorLayer::Clouds]; }
    bool& loadTextures_rgb() { return loadLayers[SectorLayer::Rgb]; }
    bool& loadTextures_norm() { return loadLayers[SectorLayer::Normal]; }
    bool& loadTextures_spec() { return loadLayers[SectorLayer::Spec]; }
    bool& loadTextures_night() { return loadLayers[SectorLayer::Night]; }
    bool& loadTextures_clouds() { return loadLayers[SectorLayer::Clouds]; }

    bool HoldsData() const;
    // Decoded smaller than the images are, and smaller than its sector is now drawn.
    bool WantsFinerTextures() const { return texelsDecoded < texelsInImage && texelsWanted > texelsDecoded; }
    // Texture memory of the five layers, CPU pixels and GPU copies.
    size_t Bytes() const;
    // Lets the textures go; they are made again on the next decode into the set.
    void ReleaseTextures();
    // Same source object and equal key.
    bool Compare(const M2Textures& t) const;
    bool Compare(const SectorKey& k, const M2TextureSource* source) const;
    // Stores identity and record and marks every layer as pending.
    void SetParams(const SectorKey& k, M2TextureSource* source, SectorFileItem* item);
    // True when the set may be handed to a sector; creates pending textures within the frame's budget.
    bool CheckLoading();
};

}  // namespace planet
