#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "data/source_id.h"

namespace platform {
class Texture2D;
}

namespace planet {

class M2Textures;
class SectorFileCache;

// The per-planet producer of sector textures: downloads a sector's layers, appends them to the cache file
// and decodes cached bytes into a texture set. Owns the default and noise textures.
class M2TextureSource {
public:
    M2TextureSource();
    ~M2TextureSource();

    std::string sourceName;
    SourceID sourceID = SourceID::Unknown;
    std::string pathCache;
    std::string rgbFilenameBase;
    std::string normalsFilenameBase;
    std::string specFilenameBase;
    std::string nightFilenameBase;
    std::string cloudsFilenameBase;
    bool ignoreClouds = false;
    bool ignoreNightLights = false;
    int32_t maxLod = 0;
    std::unique_ptr<SectorFileCache> fileCache;

    static inline int32_t createCounter = 0;
    static inline int32_t maxCreatePerFrame = 30;

    std::shared_ptr<platform::Texture2D> defTexture_spcWatter;
    std::shared_ptr<platform::Texture2D> defTexture_spcLand;
    std::shared_ptr<platform::Texture2D> defTexture_dif;
    std::shared_ptr<platform::Texture2D> defTextureMars_dif;
    std::shared_ptr<platform::Texture2D> defTextureMoon_dif;
    std::shared_ptr<platform::Texture2D> defTexture_nrm;
    std::shared_ptr<platform::Texture2D> defTexture_nig;
    std::shared_ptr<platform::Texture2D> defTexture_cld;
    std::shared_ptr<platform::Texture2D> tempTexture;
    std::shared_ptr<platform::Texture2D> noiseTexture;

    bool HasLod(int32_t lod) const { return maxLod - 8 >= lod; }

    // Make t usable: false when the sector's data is not in the cache file yet or the budget is spent.
    bool CreateSectorTexture(M2Textures& t);
};

}  // namespace planet
