/*
 * Tracks which sector a texture set stands for and whether its textures are still to be made.
 * SetParams points the set at a sector and marks the work as pending, leaving the previous
 * textures in place. CheckLoading, called again until it returns true, has the source do that
 * work.
 */
#include "data/m2_textures.h"

#include "data/m2_sequence.h"
#include "data/m2_texture_source.h"
#include "data/m2_textures_cache.h"
#include "platform/render/texture2d.h"

namespace planet {

M2Textures::M2Textures() : id(M2Sequence::Next()) {}

bool M2Textures::Compare(const M2Textures& t) const {
    return Compare(t.key, t.textureSource);
}

bool M2Textures::Compare(const SectorKey& k, const M2TextureSource* source) const {
    return textureSource == source && key == k;
}

void M2Textures::SetParams(const SectorKey& k, M2TextureSource* source, SectorFileItem* item) {
    key = k;
    textureSource = source;
    fileCacheItem = item;
    loadTextures = true;
    loadLayers.fill(true);
    // These bytes belong to the previous sector; left here, they would make HoldsData answer true
    // for the new one.
    for (auto& bytes : held) {
        bytes.reset();
    }
}

bool M2Textures::HoldsData() const {
    for (const auto& bytes : held) {
        if (bytes.has_value()) {
            return true;
        }
    }
    return false;
}

size_t M2Textures::Bytes() const {
    size_t bytes = 0;
    for (const auto& texture : layerTextures) {
        if (texture != nullptr) {
            bytes += texture->CpuBytes() + texture->GpuBytes();
        }
    }
    return bytes;
}

void M2Textures::ReleaseTextures() {
    for (auto& texture : layerTextures) {
        texture.reset();
    }
}

bool M2Textures::CheckLoading() {
    if (loading) {
        return false;
    }
    // A refusal by the source leaves loadTextures set, so the next call tries again.
    if (loadTextures) {
        if (!textureSource->CreateSectorTexture(*this)) {
            return false;
        }
        loadTextures = false;
        // The new pixels may have taken the sets past their budget.
        M2TexturesCache::Trim(textureSource);
    }
    return true;
}

}  // namespace planet
