#include "data/m2_textures.h"

#include "data/m2_sequence.h"
#include "data/m2_texture_source.h"

namespace planet {

M2Textures::M2Textures() : id(M2Sequence::Next()) {}

bool M2Textures::Compare(const M2Textures& t) const {
    return Compare(t.side, t.lod, t.lodx, t.lody, t.textureSource);
}

bool M2Textures::Compare(int32_t s, int32_t l, int32_t x, int32_t y, const M2TextureSource* source) const {
    return textureSource == source && side == s && lod == l && lodx == x && lody == y;
}

void M2Textures::SetParams(int32_t s, int32_t l, int32_t x, int32_t y, M2TextureSource* source,
                           SectorFileItem* item) {
    side = s;
    lod = l;
    lodx = x;
    lody = y;
    textureSource = source;
    fileCacheItem = item;
    loadTextures = true;
    loadLayers.fill(true);
}

bool M2Textures::CheckLoading() {
    if (loading) {
        return false;
    }
    if (loadTextures) {
        if (!textureSource->CreateSectorTexture(*this)) {
            return false;
        }
        loadTextures = false;
    }
    return true;
}

}  // namespace planet
