#pragma once

#include "data/download_backoff.h"
#include "data/sector_file_cache.h"
#include "data/planet_table.h"
#include "data/sector_layer.h"
#include "data/tile_levels.h"
#include "platform/render/color.h"
#include "platform/render/texture2d.h"

#include <cstdint>
#include <memory>
#include <string>

namespace planet {

class M2Textures;
class SectorFileItem;

// The per-planet producer of sector textures: downloads a sector's layers, appends them to the cache file
// and decodes cached bytes into a texture set. Owns the default and noise textures.
class M2TextureSource {
public:
    M2TextureSource();
    ~M2TextureSource();
    M2TextureSource(const M2TextureSource&) = delete;
    M2TextureSource& operator=(const M2TextureSource&) = delete;

    std::string sourceName;  // file name of the cache file; tags its records
    SourceID sourceID = SourceID::Unknown;
    std::string pathCache;  // must be non-empty for any texture to be created
    // URL prefix of each layer; empty: the planet does not use the layer.
    LayerBases layerBases;
    bool ignoreClouds = false;
    bool ignoreNightLights = false;
    int32_t maxLod = 0;  // server numbering: the planets file's, then the cache file's (TakeDepthFromFile)
    bool depthRefused = false;  // the file's level count was not taken (said once)
    std::unique_ptr<SectorFileCache> fileCache;
    // Scratch buffers by layer, for downloaded and cached bytes; empty before and after each use.
    SectorData data;
    // When each sector whose download failed may be fetched again.
    DownloadBackoff backoff;

    // Textures created from the cache file in the current frame, and the per-frame limit.
    static constexpr int32_t INITIAL_CREATE_PER_FRAME = 30;
    // Anisotropic filtering asked for on the sector layers and the grain: a tilted view sees the ground
    // foreshortened several times over, where trilinear filtering would blur it to the coarsest axis. The
    // renderer clamps it to what the GPU offers.
    static constexpr int SECTOR_ANISOTROPY = 8;
    static inline int32_t createCounter = 0;
    static inline int32_t maxCreatePerFrame = INITIAL_CREATE_PER_FRAME;
    // The budget as at the start of the process (tests).
    static void ResetBudget() {
        createCounter = 0;
        maxCreatePerFrame = INITIAL_CREATE_PER_FRAME;
    }

    std::shared_ptr<platform::Texture2D> defTexture_spcWatter;
    std::shared_ptr<platform::Texture2D> defTexture_spcLand;
    std::shared_ptr<platform::Texture2D> defTexture_dif;
    std::shared_ptr<platform::Texture2D> defTextureMars_dif;
    std::shared_ptr<platform::Texture2D> defTextureMoon_dif;
    std::shared_ptr<platform::Texture2D> defTexture_nrm;
    std::shared_ptr<platform::Texture2D> defTexture_nig;
    std::shared_ptr<platform::Texture2D> defTexture_cld;
    // Shared decoding target of the specular and cloud layers.
    std::shared_ptr<platform::Texture2D> tempTexture;
    std::shared_ptr<platform::Texture2D> noiseTexture;

    std::string& rgbFilenameBase() { return layerBases[SectorLayer::Rgb]; }
    std::string& normalsFilenameBase() { return layerBases[SectorLayer::Normal]; }
    std::string& specFilenameBase() { return layerBases[SectorLayer::Spec]; }
    std::string& nightFilenameBase() { return layerBases[SectorLayer::Night]; }
    std::string& cloudsFilenameBase() { return layerBases[SectorLayer::Clouds]; }

    // The default texture drawn for a uniform layer of a sector with these flags: the planet's own colour
    // for the colour layer, water or land for the specular layer (water first). None for a planet this
    // source does not know.
    const std::shared_ptr<platform::Texture2D>* DefaultTexture(SectorLayer layer,
                                                               SectorDataFlags flags) const;

    // The eight 1x1 defaults and the noise texture.
    void CreateDefaultTextures();
    static std::shared_ptr<platform::Texture2D> CreateOneOneTexture(const platform::Color& color,
                                                                    platform::TextureFormat format);
    static std::shared_ptr<platform::Texture2D> CreateNoiseTexture();

    // Sectors deeper than the deepest textured level get no textures.
    bool HasLod(int32_t lod) const { return DeepestTexturedLod(maxLod) >= lod; }
    // Once the cache file is open, the tree as baked decides how deep the planet splits and streams: a
    // deeper tree than the planets file says is streamed to its end, and a shallower one is not asked for
    // levels it has no tiles of. Until then, and for a file whose level count leaves even the roots without
    // textures, the configured value stands.
    void TakeDepthFromFile();

    // Sends the requests of the sector's present layers.
    void _LoadSectorTextureStart(M2Textures& t);
    // False while a request runs; true when all are over, after storing a complete download.
    bool _LoadSectorTextureFinish(M2Textures& t);
    // Make t usable: false when the sector's data is not in the cache file yet or the budget is spent.
    bool CreateSectorTexture(M2Textures& t);
    bool CreateSectorTexture_FromCacheFile(M2Textures& t);
    // From the downloaded layers the set holds because they could not be stored.
    bool CreateSectorTexture_FromHeld(M2Textures& t);

    // Into a 32-bit ARGB texture (replaced when its size or format differ): alpha = 1 - red.
    static void AlterSpecColors(const platform::Texture2D& src, std::shared_ptr<platform::Texture2D>& dst);
    // Into an alpha-only texture (white with that alpha): the source's red as opacity.
    static void AlterCloudColors(const platform::Texture2D& src, std::shared_ptr<platform::Texture2D>& dst);

    void FlushCache();
    // The "Local Storage Issue" message.
    static void ShowFileError(const std::string& description);
    // Developer diagnostic: writes the sector's colour layer to a dump file (relative to the working folder
    // off Windows) and returns its path, or "NULL" without a colour layer. A failed write throws
    // StorageError.
    std::string DumpSectorTexture(M2Textures& t);

private:
    bool IsLayerPresent(SectorLayer layer, const SectorFileItem& item) const;
    bool HoldsRecord(const SectorFileItem& item, int64_t fptr) const;
    void ClearData();
    // True once the block is in the file and its record points at it.
    bool StoreDownloaded(M2Textures& t);
    SectorFileItem* FindRecord(M2Textures& t, std::unique_ptr<SectorFileItem>& readRecord);
    void RecoverStream();
    // Decodes the layer no larger than the set's sector needs, noting the sizes in the set.
    bool Decode(platform::Texture2D& texture, SectorLayer layer, M2Textures& t);
    // False when the layer's image does not decode. `glossIntoColour`: the colour layer was decoded in
    // this pass, so a specular layer of its size goes into the colour texture's alpha (`glossMerged`).
    bool CreateLayerTexture(M2Textures& t, SectorLayer layer, bool glossIntoColour, bool& glossMerged);
    // Decodes the pending layers of `data` into `t`; false at the first that does not decode (`failed`).
    bool DecodeLayers(M2Textures& t, SectorLayer& failed);
    // The specular layer decoded in the shared target as alpha = 1 - red over the colour texture's pixels,
    // when both have one size and those pixels are still here. The separate gloss map is let go.
    bool PutGlossInColour(M2Textures& t);
    // The sector's block cannot be used: said once, the record points at no data again (in the file as
    // well) so that the sector is downloaded anew.
    void ForgetDamagedBlock(M2Textures& t, const std::string& reason);
    platform::Texture2D& TempTexture();
};

}  // namespace planet
