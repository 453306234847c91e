#include "data/m2_texture_source.h"

#include "data/m2_textures.h"
#include "data/noise_texture.h"
#include "data/sector_data_flags.h"
#include "data/sector_file_cache.h"
#include "data/sector_file_item.h"
#include "data/tile_image_check.h"
#include "data/tile_name.h"
#include "data/x_noise.h"
#include "platform/core/errors.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/time.h"
#include "platform/io/file_stream.h"
#include "platform/io/http_request.h"
#include "platform/render/texture2d.h"
#include "services/network_monitor.h"
#include "services/storage_failure.h"

#include <algorithm>
#include <fstream>
#include <span>
#include <stdexcept>
#include <vector>

namespace planet {

namespace {

constexpr int RequestTimeoutSeconds = 20;

[[noreturn]] void ShouldNotBeHere() {
    throw platform::InternalError("should not be here");
}

}  // namespace

M2TextureSource::M2TextureSource() = default;
M2TextureSource::~M2TextureSource() = default;

bool M2TextureSource::IsLayerPresent(SectorLayer layer, const SectorFileItem& item) const {
    return planet::IsLayerPresent(layer, !layerBases[layer].empty(), item.dataflags);
}

const std::shared_ptr<platform::Texture2D>* M2TextureSource::DefaultTexture(SectorLayer layer,
                                                                            SectorDataFlags flags) const {
    switch (layer) {
        case SectorLayer::Rgb: {
            const PlanetInfo* planet = PlanetTable::Find(sourceID);
            return planet != nullptr ? &(this->*(planet->DefaultColorTexture)) : nullptr;
        }
        case SectorLayer::Normal:
            return &defTexture_nrm;
        case SectorLayer::Spec:
            return HasAnyFlag(flags, SectorDataFlags::SpcWatter) ? &defTexture_spcWatter
                                                                 : &defTexture_spcLand;
        case SectorLayer::Night:
            return &defTexture_nig;
        case SectorLayer::Clouds:
            return &defTexture_cld;
    }
    return nullptr;
}

void M2TextureSource::TakeDepthFromFile() {
    if (fileCache == nullptr || !fileCache->IsOpen() || fileCache->maxLod == maxLod) {
        return;
    }
    const int32_t baked = fileCache->maxLod;
    if (baked < SERVER_LEVEL_OFFSET || baked > LARGEST_FILE_MAX_LOD) {
        if (!depthRefused) {
            depthRefused = true;
            platform::Log::Error("cache file " + fileCache->pathCache + " declares maxLod " +
                                 std::to_string(baked) + "; the planet's " + std::to_string(maxLod) +
                                 " is kept");
        }
        return;
    }
    maxLod = baked;
}

void M2TextureSource::ClearData() {
    for (auto& d : data) {
        d.reset();
    }
}

void M2TextureSource::CreateDefaultTextures() {
    using platform::TextureFormat;
    defTexture_spcWatter = CreateOneOneTexture(SectorFileItem::C_SPC_WATTER, TextureFormat::ARGB32);
    defTexture_spcLand = CreateOneOneTexture(SectorFileItem::C_SPC_LAND, TextureFormat::ARGB32);
    defTexture_cld = CreateOneOneTexture(SectorFileItem::C_CLD_DEF, TextureFormat::ARGB32);
    for (const PlanetInfo& planet : PlanetTable::All()) {
        this->*(planet.DefaultColorTexture) = CreateOneOneTexture(planet.DefaultColor, TextureFormat::RGB24);
    }
    defTexture_nrm = CreateOneOneTexture(SectorFileItem::C_NRM_DEF, TextureFormat::RGB24);
    defTexture_nig = CreateOneOneTexture(SectorFileItem::C_NIG_DEF, TextureFormat::RGB24);
    noiseTexture = CreateNoiseTexture();
}

std::shared_ptr<platform::Texture2D> M2TextureSource::CreateOneOneTexture(const platform::Color& color,
                                                                          platform::TextureFormat format) {
    auto texture = std::make_shared<platform::Texture2D>(1, 1, format, true);
    texture->SetPixel(0, 0, color);
    texture->Apply();
    texture->SetWrapMode(platform::TextureWrapMode::Clamp);
    return texture;
}

std::shared_ptr<platform::Texture2D> M2TextureSource::CreateNoiseTexture() {
    XNoise::Init();
    std::vector<platform::Color> pixels;
    BuildNoiseTexturePixels(pixels);
    auto texture = std::make_shared<platform::Texture2D>(NOISE_TEXTURE_SIZE, NOISE_TEXTURE_SIZE,
                                                         platform::TextureFormat::RGBA32, true);
    texture->SetAnisoLevel(SECTOR_ANISOTROPY);
    texture->SetPixels(pixels);
    texture->Apply();
    return texture;
}

void M2TextureSource::_LoadSectorTextureStart(M2Textures& t) {
    if (t.fileCacheItem == nullptr || t.fileCacheItem->onlyHeader) {
        ShouldNotBeHere();
    }
    t.loading = true;
    t._fptr = t.fileCacheItem->fptr;

    // One random value per sector keeps HTTP caches from answering; the five layers share it.
    const std::string suffix =
        TileName(t.key) + "?t=" + std::to_string(platform::Random::Range(1000000, 8000000));

    t._req.fill(nullptr);
    t._ops.fill(nullptr);
    for (const SectorLayer layer : SECTOR_LAYERS) {
        if (!IsLayerPresent(layer, *t.fileCacheItem)) {
            continue;
        }
        auto request = platform::HttpRequest::Get(layerBases[layer] + suffix, RequestTimeoutSeconds);
        t._req[layer] = request;
        t._ops[layer] = request;
    }
}

bool M2TextureSource::_LoadSectorTextureFinish(M2Textures& t) {
    if (t.fileCacheItem == nullptr || t.fileCacheItem->onlyHeader) {
        ShouldNotBeHere();
    }
    for (const auto& op : t._ops) {
        if (op != nullptr && !op->IsDone()) {
            return false;
        }
    }

    ClearData();
    // The layers requested at the start are the present ones: the record's flags never change.
    bool complete = true;
    for (const SectorLayer layer : SECTOR_LAYERS) {
        const auto& request = t._req[layer];
        if (request == nullptr) {
            continue;
        }
        std::string error;
        if (request->IsNetworkError() || request->IsHttpError()) {
            error = request->Error();
        } else {
            // A non-image answer (an error page, a truncated file) must never reach the cache file.
            error = CheckTileImage(request->Bytes());
        }
        if (!error.empty()) {
            platform::Log::Error("loading error[" + request->Url() + "] : " + error);
            NetworkMonitor::ShowNetworkLoadingError(error);
            complete = false;
            break;
        }
        data[layer] = request->Bytes();
    }

    if (complete) {
        backoff.Succeeded(t.key);
    } else {
        backoff.Failed(t.key, platform::Time::RealtimeSinceStartup());
    }
    // A set started without a record (its file could not be read then) has nowhere to be stored, nor has
    // one of a file opened read-only.
    bool stored = false;
    if (complete && fileCache != nullptr && fileCache->IsWritable() && t._fptr != -1) {
        try {
            stored = StoreDownloaded(t);
        } catch (const platform::InternalError& e) {
            // A record that cannot be used: the set still leaves the downloading state.
            platform::Log::Error(
                "cannot store " + SectorFileCache::BuildName(t.key.side, t.key.lod, t.key.lodx, t.key.lody) +
                " in " + fileCache->pathCache + " at record " + std::to_string(t._fptr) + ": " + e.what());
            RecoverStream();
        }
    }
    if (complete && !stored && t.fileCacheItem != nullptr &&
        (HoldsRecord(*t.fileCacheItem, t._fptr) || (t._fptr == -1 && t.fileCacheItem->fptr == -1))) {
        // Kept in memory for as long as the set lives: fetching it again would fail to store it again.
        t.held = data;
        t.loadTextures = true;
        t.loadLayers.fill(true);
    }

    ClearData();
    t._req.fill(nullptr);
    t._ops.fill(nullptr);
    t.loading = false;
    return true;
}

bool M2TextureSource::StoreDownloaded(M2Textures& t) {
    // The set's record pointer may have been re-pointed at another sector meanwhile (its sector was
    // recycled), so the block is written for the record at _fptr, with that record's flags, or not at all.
    std::unique_ptr<SectorFileItem> readRecord;
    struct ReleaseReadRecord {
        SectorFileCache& cache;
        std::unique_ptr<SectorFileItem>& item;
        // A record read only for this store must not stay in the cache's map after it is gone.
        ~ReleaseReadRecord() {
            if (item != nullptr) {
                cache.Release(*item);
            }
        }
    } release{*fileCache, readRecord};

    SectorFileItem* record = nullptr;
    try {
        record = FindRecord(t, readRecord);
    } catch (const platform::StorageError& e) {
        ReportStorageFailure(e);
        RecoverStream();
        return false;
    }

    const int64_t old = fileCache->GetFTotal();
    // A failed append leaves what it wrote behind the end; a smaller block then fits there even on a full
    // storage, so only a store that grows the file shows that storage works again.
    int64_t length = 0;
    try {
        length = fileCache->stream->Length();
        fileCache->AppendData(*record, data);
    } catch (const platform::StorageError& e) {
        ReportStorageFailure(e);
        RecoverStream();
        return false;
    }

    record->datafptr = old;
    record->datafsize = static_cast<int32_t>(fileCache->GetFTotal() - old);
    bool stored = true;
    try {
        fileCache->WriteHeader(*record);
        if (fileCache->GetFTotal() > length) {
            StorageRecovered();
        }
    } catch (const platform::StorageError& e) {
        ReportStorageFailure(e);
        RecoverStream();
        // The block was appended but its record not rewritten: the file does not point at it.
        record->datafptr = -1;
        record->datafsize = 0;
        stored = false;
    }
    if (t.fileCacheItem != record && !HoldsRecord(*t.fileCacheItem, t._fptr)) {
        // Not this sector's record any more: never decode another sector's data into this set.
        t.fileCacheItem = nullptr;
    }
    return stored;
}

bool M2TextureSource::HoldsRecord(const SectorFileItem& item, int64_t fptr) const {
    return item.fptr == fptr && item.sourceName == sourceName;
}

SectorFileItem* M2TextureSource::FindRecord(M2Textures& t, std::unique_ptr<SectorFileItem>& readRecord) {
    if (t.fileCacheItem != nullptr && HoldsRecord(*t.fileCacheItem, t._fptr)) {
        return t.fileCacheItem;
    }
    if (SectorFileItem* held = fileCache->ItemAt(t._fptr)) {
        return held;
    }
    readRecord = std::make_unique<SectorFileItem>(4);
    fileCache->ReadHeader(t._fptr, *readRecord, sourceName);
    return readRecord.get();
}

void M2TextureSource::RecoverStream() {
    if (fileCache != nullptr) {
        fileCache->RecoverStream();
    }
}

bool M2TextureSource::CreateSectorTexture(M2Textures& t) {
    if (pathCache.empty()) {
        ShouldNotBeHere();
    }
    if (t.fileCacheItem == nullptr) {
        // Detached from a sector: nothing to read until a sector asks again.
        return false;
    }
    if (t.fileCacheItem->onlyHeader) {
        // Every layer is a default; nothing is created.
        t.ignoreNightLights = false;
        t.glossInColour = false;
        t.loadLayers.fill(false);
        return true;
    }
    if (t.HoldsData()) {
        return CreateSectorTexture_FromHeld(t);
    }
    if (t.fileCacheItem->datafptr == -1) {
        return false;
    }
    return CreateSectorTexture_FromCacheFile(t);
}

namespace {

std::shared_ptr<platform::Texture2D>& EnsureLayerTexture(std::shared_ptr<platform::Texture2D>& texture) {
    if (texture == nullptr) {
        texture = std::make_shared<platform::Texture2D>(4, 4, platform::TextureFormat::RGB24, true);
        texture->SetWrapMode(platform::TextureWrapMode::Clamp);
        texture->SetAnisoLevel(M2TextureSource::SECTOR_ANISOTROPY);
        // Nothing reads a tile back once it is on the GPU.
        texture->SetReadable(false);
    }
    return texture;
}

std::span<const uint8_t> Bytes(const std::optional<std::vector<uint8_t>>& d) {
    if (!d.has_value()) {
        return {};
    }
    return {d->data(), d->size()};
}

// The specular and cloud layers pass through the shared decoding target and a pixel transform into their
// own 32-bit ARGB texture; the others are decoded straight into the set's texture.
using AlterColorsFn = void (*)(const platform::Texture2D&, std::shared_ptr<platform::Texture2D>&);
const PerLayer<AlterColorsFn> LAYER_ALTER = {nullptr, nullptr, &M2TextureSource::AlterSpecColors, nullptr,
                                             &M2TextureSource::AlterCloudColors};

}  // namespace

bool M2TextureSource::Decode(platform::Texture2D& texture, SectorLayer layer, M2Textures& t) {
    if (texture.LoadImage(Bytes(data[layer]), t.texelsWanted)) {
        const int decoded = std::max(texture.Width(), texture.Height());
        t.texelsDecoded = std::max(t.texelsDecoded, decoded);
        t.texelsInImage = std::max(t.texelsInImage, decoded << texture.Halvings());
        return true;
    }
    platform::Log::Error("decoding error[" +
                         SectorFileCache::BuildName(t.key.side, t.key.lod, t.key.lodx, t.key.lody) +
                         "] layer " + std::to_string(LayerIndex(layer)));
    return false;
}

bool M2TextureSource::CreateLayerTexture(M2Textures& t, SectorLayer layer, bool glossIntoColour,
                                         bool& glossMerged) {
    if (layer == SectorLayer::Night) {
        // Night lights are stored but not decoded while they are ignored.
        t.ignoreNightLights = ignoreNightLights;
        if (t.ignoreNightLights) {
            return true;
        }
    }
    ++createCounter;
    std::shared_ptr<platform::Texture2D>& texture = t.layerTextures[layer];
    if (const AlterColorsFn alter = LAYER_ALTER[layer]) {
        if (!Decode(TempTexture(), layer, t)) {
            return false;
        }
        if (layer == SectorLayer::Spec && glossIntoColour && PutGlossInColour(t)) {
            glossMerged = true;
            return true;
        }
        alter(*tempTexture, texture);
        return true;
    }
    return Decode(*EnsureLayerTexture(texture), layer, t);
}

bool M2TextureSource::PutGlossInColour(M2Textures& t) {
    platform::Texture2D* colour = t.mainTexture().get();
    const platform::Texture2D& spec = *tempTexture;
    const size_t count = static_cast<size_t>(spec.Width()) * static_cast<size_t>(spec.Height());
    if (colour == nullptr || colour->Width() != spec.Width() || colour->Height() != spec.Height() ||
        colour->Format() != platform::TextureFormat::RGBA32 || colour->RawData().size() != count * 4 ||
        spec.Format() != platform::TextureFormat::RGBA32) {
        return false;
    }
    // Shared scratch: every use completes within one call on the main thread.
    static std::vector<uint8_t> gloss;
    gloss.resize(count);
    const std::span<const uint8_t> rgba = spec.RawData();
    for (size_t i = 0; i < count; ++i) {
        gloss[i] = static_cast<uint8_t>(255 - rgba[i * 4]);
    }
    colour->SetAlpha(gloss);
    colour->Apply();
    t.specTexture().reset();
    return true;
}

bool M2TextureSource::DecodeLayers(M2Textures& t, SectorLayer& failed) {
    const SectorFileItem& item = *t.fileCacheItem;
    t.texelsDecoded = 0;
    t.texelsInImage = 0;
    const bool colourPending = !layerBases[SectorLayer::Rgb].empty() && t.loadLayers[SectorLayer::Rgb];
    bool colourDecoded = false;
    bool glossMerged = false;
    for (const SectorLayer layer : SECTOR_LAYERS) {
        if (layerBases[layer].empty() || !t.loadLayers[layer]) {
            continue;
        }
        if (IsLayerPresent(layer, item)) {
            if (!CreateLayerTexture(t, layer, colourDecoded, glossMerged)) {
                failed = layer;
                return false;
            }
            colourDecoded = colourDecoded || layer == SectorLayer::Rgb;
        }
        t.loadLayers[layer] = false;
    }
    if (colourPending) {
        // A decoded colour layer is opaque, which is the gloss of uniform water.
        static_assert(SectorFileItem::C_SPC_WATTER.a == 1.0f);
        const bool water = HasAnyFlag(item.dataflags, SectorDataFlags::SpcWatter);
        t.glossInColour = colourDecoded && (glossMerged || water);
    }
    return true;
}

void M2TextureSource::ForgetDamagedBlock(M2Textures& t, const std::string& reason) {
    SectorFileItem& item = *t.fileCacheItem;
    platform::Log::Error("damaged data block in " + fileCache->pathCache + ", sector " +
                         SectorFileCache::BuildName(t.key.side, t.key.lod, t.key.lodx, t.key.lody) +
                         ", offset " + std::to_string(item.datafptr) + ": " + reason +
                         "; it is downloaded again");
    item.datafptr = -1;
    item.datafsize = 0;
    if (!fileCache->IsWritable()) {
        return;
    }
    try {
        fileCache->WriteHeader(item);
    } catch (const platform::StorageError& e) {
        // Forgotten in memory for this session at least.
        ReportStorageFailure(e);
        RecoverStream();
    }
    t.loadLayers.fill(true);
}

bool M2TextureSource::CreateSectorTexture_FromCacheFile(M2Textures& t) {
    if (t.fileCacheItem->onlyHeader) {
        ShouldNotBeHere();
    }
    if (createCounter >= maxCreatePerFrame) {
        return false;
    }
    if (fileCache == nullptr || !fileCache->IsOpen()) {
        // Nothing can be read: decoding nothing would hand out a recycled set's stale textures.
        return false;
    }

    ClearData();
    try {
        fileCache->ReadData(*t.fileCacheItem, data);
    } catch (const platform::StorageError& e) {
        ReportStorageFailure(e);
        RecoverStream();
        // Nothing was read: decoding nothing would hand out the set's earlier pixels.
        ClearData();
        return false;
    } catch (const platform::InternalError& e) {
        RecoverStream();
        ForgetDamagedBlock(t, e.what());
        ClearData();
        return false;
    }

    SectorLayer failed{};
    if (!DecodeLayers(t, failed)) {
        // A layer that does not decode: the set is not handed out with another sector's pixels.
        ForgetDamagedBlock(t, "layer " + std::to_string(LayerIndex(failed)) + " does not decode");
        ClearData();
        return false;
    }

    ClearData();
    t.changed = true;
    return true;
}

bool M2TextureSource::CreateSectorTexture_FromHeld(M2Textures& t) {
    if (createCounter >= maxCreatePerFrame) {
        return false;
    }
    ClearData();
    data = t.held;
    SectorLayer failed{};
    if (!DecodeLayers(t, failed)) {
        // Checked when it arrived, so this is not expected; fetched again rather than shown wrong.
        for (auto& bytes : t.held) {
            bytes.reset();
        }
        t.loadLayers.fill(true);
        ClearData();
        return false;
    }
    ClearData();
    t.changed = true;
    return true;
}

platform::Texture2D& M2TextureSource::TempTexture() {
    if (tempTexture == nullptr) {
        tempTexture = std::make_shared<platform::Texture2D>(4, 4, platform::TextureFormat::RGB24, false);
    }
    return *tempTexture;
}

namespace {

template <typename Transform>
void AlterColors(const platform::Texture2D& src, std::shared_ptr<platform::Texture2D>& dst,
                 platform::TextureFormat format, Transform transform) {
    const int w = src.Width();
    const int h = src.Height();
    if (dst == nullptr || dst->Format() != format || dst->Width() != w || dst->Height() != h) {
        dst = std::make_shared<platform::Texture2D>(w, h, format, true);
        dst->SetWrapMode(platform::TextureWrapMode::Clamp);
        dst->SetAnisoLevel(M2TextureSource::SECTOR_ANISOTROPY);
        dst->SetReadable(false);
    }
    const std::span<const uint8_t> in = src.RawData();
    if (in.empty()) {
        throw std::logic_error("texture " + src.Name + ": pixels were released after upload");
    }
    // Byte to byte, in place: a float copy of a large tile would take four times its own size.
    const std::span<uint8_t> out = dst->WritableData();
    const auto inStride = static_cast<size_t>(platform::Texture2D::BytesPerPixel(src.Format()));
    const auto outStride = static_cast<size_t>(platform::Texture2D::BytesPerPixel(format));
    const bool alphaOnly = src.Format() == platform::TextureFormat::Alpha8;
    const size_t count = static_cast<size_t>(w) * static_cast<size_t>(h);
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* p = in.data() + i * inStride;
        // Alpha-only pixels read as white with that alpha, as GetPixel reads them.
        const platform::Color32 c =
            alphaOnly ? platform::Color32(255, 255, 255, p[0]) : platform::Color32(p[0], p[1], p[2], 255);
        transform(c, out.data() + i * outStride);
    }
    dst->Apply();
}

}  // namespace

void M2TextureSource::AlterSpecColors(const platform::Texture2D& src,
                                      std::shared_ptr<platform::Texture2D>& dst) {
    AlterColors(src, dst, platform::TextureFormat::ARGB32, [](platform::Color32 p, uint8_t* out) {
        out[0] = p.r;
        out[1] = p.g;
        out[2] = p.b;
        out[3] = static_cast<uint8_t>(255 - p.r);
    });
}

void M2TextureSource::AlterCloudColors(const platform::Texture2D& src,
                                       std::shared_ptr<platform::Texture2D>& dst) {
    // White is implied: an alpha-only texture reads as white with that alpha, a quarter of the memory.
    AlterColors(src, dst, platform::TextureFormat::Alpha8,
                [](platform::Color32 p, uint8_t* out) { out[0] = p.r; });
}

void M2TextureSource::FlushCache() {
    if (fileCache == nullptr || !fileCache->IsOpen()) {
        return;
    }
    try {
        fileCache->FlushCache();
    } catch (const platform::StorageError& e) {
        ReportStorageFailure(e);
    }
}

void M2TextureSource::ShowFileError(const std::string& description) {
    ShowStorageFailure(description);
}

std::string M2TextureSource::DumpSectorTexture(M2Textures& t) {
    if (t.fileCacheItem == nullptr || t.fileCacheItem->onlyHeader) {
        ShouldNotBeHere();
    }
    ClearData();
    try {
        if (fileCache != nullptr && fileCache->IsOpen()) {
            fileCache->ReadData(*t.fileCacheItem, data);
        }
    } catch (const platform::StorageError& e) {
        ReportStorageFailure(e);
        RecoverStream();
    }
    const std::string path = "c:\\_dump\\tex_side" + std::to_string(t.key.side) + "_lod" +
                             std::to_string(t.key.lod) + "_x" + std::to_string(t.key.lodx) + "_y" +
                             std::to_string(t.key.lody) + ".jpg";
    const std::optional<std::vector<uint8_t>>& colour = data[SectorLayer::Rgb];
    if (!colour.has_value()) {
        ClearData();
        return "NULL";
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(colour->data()), static_cast<std::streamsize>(colour->size()));
    ClearData();
    if (!out) {
        throw platform::StorageError("cannot write " + path);
    }
    return path;
}

}  // namespace planet
