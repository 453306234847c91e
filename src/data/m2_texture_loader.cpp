#include "data/m2_texture_loader.h"

#include "data/m2_texture_source.h"
#include "data/m2_textures_cache.h"
#include "data/sector_file_cache.h"
#include "data/sector_file_item.h"
#include "platform/core/errors.h"
#include "platform/core/time.h"
#include "platform/io/http_request.h"
#include "services/network_monitor.h"

#include <algorithm>

namespace planet {

namespace {

M2Textures* TakeMatching(std::vector<M2Textures*>& pool, const SectorKey& key, const M2TextureSource* source,
                         bool erase) {
    auto it =
        std::find_if(pool.begin(), pool.end(), [&](const M2Textures* t) { return t->Compare(key, source); });
    if (it == pool.end()) {
        return nullptr;
    }
    M2Textures* t = *it;
    if (erase) {
        pool.erase(it);
    }
    return t;
}

}  // namespace

M2Textures* M2TextureLoader::LoadSectorTextures(const SectorKey& key, M2TextureSource* textureSource,
                                                SectorFileItem* fileCacheItem, int32_t texelsWanted) {
    if (M2Textures* t = TakeMatching(loadingPool, key, textureSource, false)) {
        // The record is attached before the check so that creation reads this sector's record.
        t->fileCacheItem = fileCacheItem;
        t->texelsWanted = texelsWanted;
        if (t->CheckLoading()) {
            loadingPool.erase(std::find(loadingPool.begin(), loadingPool.end(), t));
            return t;
        }
        t->needed = true;
        return nullptr;
    }

    if (M2Textures* t = TakeMatching(freePool, key, textureSource, true)) {
        t->fileCacheItem = fileCacheItem;
        t->texelsWanted = texelsWanted;
        if (t->CheckLoading()) {
            return t;
        }
        loadingPool.push_back(t);
        t->needed = true;
        return nullptr;
    }

    M2Textures* t;
    if (!freePool.empty()) {
        t = freePool.back();
        freePool.pop_back();
    } else {
        t = M2TexturesCache::AllocTexturesForLoading(textureSource);
    }
    t->SetParams(key, textureSource, fileCacheItem);
    t->texelsWanted = texelsWanted;
    if (t->CheckLoading()) {
        return t;
    }
    t->needed = true;
    loadingPool.push_back(t);
    return nullptr;
}

void M2TextureLoader::ClearNeededFlags() {
    for (M2Textures* t : loadingPool) {
        t->needed = false;
    }
}

bool M2TextureLoader::AnyNeeded() {
    return std::any_of(loadingPool.begin(), loadingPool.end(), [](const M2Textures* t) { return t->needed; });
}

void M2TextureLoader::FinishDownloads() {
    for (M2Textures* t : loadingPool) {
        // The frame's budget goes to sets a sector waits for: one whose sector split or left meanwhile is
        // made when a sector asks for it again.
        if (t->loading && t->textureSource->_LoadSectorTextureFinish(*t) && t->needed) {
            // Creates the textures now if the budget allows; the sector collects the set on its next request.
            t->CheckLoading();
        }
    }
}

void M2TextureLoader::ProcessLoading() {
    // Park what nobody asked for. Downloading sets are never parked, so a started download always reaches
    // the cache file even when its sector is gone.
    for (size_t i = loadingPool.size(); i-- > 0;) {
        M2Textures* t = loadingPool[i];
        if (t->loading || t->needed) {
            continue;
        }
        if (t->cached) {
            throw platform::InternalError("Internal Error (cached flag mismatch)");
        }
        loadingPool.erase(loadingPool.begin() + static_cast<std::ptrdiff_t>(i));
        freePool.push_back(t);
        t->fileCacheItem = nullptr;
    }

    // A download that finished frees its slot for the next one in this same call.
    FinishDownloads();
    const size_t size = loadingPool.size();
    int n = 0;
    for (const M2Textures* t : loadingPool) {
        n += t->loading ? 1 : 0;
    }

    bool started = false;
    if (static_cast<size_t>(n) < size && n < MAX_DOWNLOADS && NetworkMonitor::Available()) {
        const double now = platform::Time::RealtimeSinceStartup();
        for (size_t i = 0; i < size && n < MAX_DOWNLOADS; ++i) {
            M2Textures* t = loadingPool[i];
            if (t->loading || t->fileCacheItem == nullptr) {
                continue;
            }
            if (t->fileCacheItem->onlyHeader || t->fileCacheItem->datafptr != -1 || t->HoldsData()) {
                continue;
            }
            if (!t->textureSource->backoff.Due(t->key, now)) {
                continue;
            }
            t->textureSource->_LoadSectorTextureStart(*t);
            ++n;
            started = true;
        }
    }
    if (started) {
        // On their way within this frame: the answers can be in by the next frame's pump.
        platform::Http::Send();
    }

    RefineSets();
    UpdateStatus(size);
}

void M2TextureLoader::Refine(M2Textures* t) {
    if (std::find(refinePool.begin(), refinePool.end(), t) == refinePool.end()) {
        refinePool.push_back(t);
    }
}

void M2TextureLoader::RefineSets() {
    // While the sets in use hold the whole texture budget a sector keeps the texels it was first decoded
    // with: sectors grow on the screen the fastest during a descent, just before they split and leave their
    // set to the ancestors' fallback, and finer sets then would only pile up past the budget.
    if (refinePool.empty() || M2TexturesCache::Bytes() > M2TexturesCache::BYTE_BUDGET) {
        refinePool.clear();
        return;
    }
    for (M2Textures* t : refinePool) {
        if (M2TextureSource::createCounter >= M2TextureSource::maxCreatePerFrame) {
            break;
        }
        // Handed back or re-targeted since it asked: its sector no longer shows it.
        if (t->cached || t->loading || t->loadTextures || t->fileCacheItem == nullptr ||
            !t->WantsFinerTextures()) {
            continue;
        }
        // The sector keeps drawing the coarser textures until the finer ones replace them in place.
        t->loadLayers.fill(true);
        if (!t->textureSource->CreateSectorTexture(*t)) {
            t->loadLayers.fill(false);
            continue;
        }
        M2TexturesCache::Trim(t->textureSource);
    }
    refinePool.clear();
}

void M2TextureLoader::UpdateStatus(size_t size) {
    // The text only changes when the set of downloads does; rebuilding it every frame would allocate.
    statusScratch.clear();
    for (size_t i = 0; i < size; ++i) {
        const M2Textures* t = loadingPool[i];
        if (t->loading) {
            statusScratch.push_back({t->key.side, t->key.lod, t->key.lodx, t->key.lody});
        }
    }
    if (statusScratch == statusKeys && (!statusKeys.empty() || strLoading.empty())) {
        return;
    }
    statusKeys.swap(statusScratch);
    strLoading.clear();
    for (const auto& k : statusKeys) {
        strLoading.append(SectorFileCache::BuildName(k[0], k[1], k[2], k[3]));
        strLoading.append("\n");
    }
}

void M2TextureLoader::Reset() {
    loadingPool.clear();
    freePool.clear();
    refinePool.clear();
    strLoading.clear();
    strLoading2.clear();
    statusKeys.clear();
    statusScratch.clear();
}

}  // namespace planet
