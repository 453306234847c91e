#include "data/m2_textures_cache.h"

#include "data/m2_texture_loader.h"
#include "platform/core/errors.h"

#include <algorithm>
#include <string>

namespace planet {

namespace {

[[noreturn]] void CachedFlagMismatch() {
    throw platform::InternalError("Internal Error (cached flag mismatch)");
}

}  // namespace

M2Textures* M2TexturesCache::AllocTextures(const SectorKey& key, M2TextureSource* textureSource,
                                           SectorFileItem* fileCacheItem, bool onlyFromCache,
                                           int32_t texelsWanted) {
    for (auto it = freeCache.begin(); it != freeCache.end(); ++it) {
        M2Textures* t = *it;
        if (!t->Compare(key, textureSource)) {
            continue;
        }
        if (!t->cached) {
            CachedFlagMismatch();
        }
        freeCache.erase(it);
        t->cached = false;
        t->fileCacheItem = fileCacheItem;
        t->texelsWanted = texelsWanted;
        return t;
    }
    if (onlyFromCache) {
        return nullptr;
    }
    return M2TextureLoader::LoadSectorTextures(key, textureSource, fileCacheItem, texelsWanted);
}

void M2TexturesCache::FreeTextures(M2Textures* t) {
    if (t->cached) {
        CachedFlagMismatch();
    }
    // A set whose downloads still run keeps its record: the finished download must find it.
    if (!t->loading) {
        t->fileCacheItem = nullptr;
    }
    t->cached = true;
    freeCache.push_back(t);
}

M2Textures* M2TexturesCache::AllocTexturesForLoading(const M2TextureSource* textureSource) {
    const size_t n = freeCache.size();
    for (auto it = freeCache.begin(); it != freeCache.end(); ++it) {
        M2Textures* t = *it;
        if (t->textureSource == textureSource) {
            continue;
        }
        if (!t->cached) {
            CachedFlagMismatch();
        }
        freeCache.erase(it);
        t->cached = false;
        return t;
    }
    // Under the budget's pressure this planet's history is recycled before its usual length is reached. The
    // sets in use are not held against a sector that needs one: with nothing to recycle a new set is made,
    // however much the sets in use take (the six roots of large tiles alone may be past the budget).
    if (n <= static_cast<size_t>(FORCED_HISTORY) &&
        (freeCache.empty() || Bytes() + largestSet <= BYTE_BUDGET)) {
        allCache.push_back(std::make_unique<M2Textures>());
        return allCache.back().get();
    }
    M2Textures* t = freeCache.front();
    freeCache.erase(freeCache.begin());
    if (!t->cached) {
        CachedFlagMismatch();
    }
    t->cached = false;
    return t;
}

void M2TexturesCache::TestTexturesBeforeAlloc(const SectorKey& key, const M2TextureSource* textureSource) {
    for (const auto& t : allCache) {
        if (t->Compare(key, textureSource)) {
            throw platform::InternalError("Internal Error (texture already exists:" + std::to_string(t->id) +
                                          ")");
        }
    }
}

size_t M2TexturesCache::Bytes() {
    size_t total = 0;
    for (const auto& t : allCache) {
        const size_t bytes = t->Bytes();
        // Raised while summing and lowered only by Reset, so the estimate for a new set stays at
        // the peak even after textures are released.
        largestSet = std::max(largestSet, bytes);
        total += bytes;
    }
    return total;
}

void M2TexturesCache::Trim(const M2TextureSource* current) {
    size_t total = Bytes();
    if (total <= BYTE_BUDGET) {
        return;
    }
    // Evicted sets join the parked ones as blanks: no identity matches them, the next new sector takes one.
    std::vector<M2Textures*>& parked = M2TextureLoader::freePool;
    const auto evict = [&total](M2Textures* t) {
        // Must come before the release: afterwards Bytes() no longer counts the textures, and
        // total would not fall.
        total -= t->Bytes();
        t->ReleaseTextures();
        t->textureSource = nullptr;
        t->fileCacheItem = nullptr;
        t->cached = false;
        t->needed = false;
    };
    const auto fromHistory = [&](bool otherPlanetsOnly) {
        for (auto it = freeCache.begin(); it != freeCache.end() && total > BYTE_BUDGET;) {
            M2Textures* t = *it;
            if (t->loading || (otherPlanetsOnly && t->textureSource == current)) {
                ++it;
                continue;
            }
            if (!t->cached) {
                CachedFlagMismatch();
            }
            evict(t);
            it = freeCache.erase(it);
            parked.push_back(t);
        }
    };
    // The order in which sets are recycled anyway: parked ones (their textures are stale or can be read
    // again from the cache file), other planets' history, then this planet's oldest.
    for (M2Textures* t : parked) {
        if (total <= BYTE_BUDGET) {
            return;
        }
        if (t->Bytes() != 0) {
            // Already parked, so it is not appended as in fromHistory; that would list it twice
            // and could invalidate this loop's iterators.
            evict(t);
        }
    }
    fromHistory(true);
    fromHistory(false);
}

void M2TexturesCache::ForgetSource(const M2TextureSource* textureSource) {
    const auto forget = [textureSource](M2Textures* t) {
        if (t->textureSource != textureSource) {
            return false;
        }
        t->textureSource = nullptr;
        t->fileCacheItem = nullptr;
        t->loading = false;
        t->needed = false;
        t->_req.fill(nullptr);
        t->_ops.fill(nullptr);
        return true;
    };
    // These sets stay in the history with cached still set. Their null source differs from that of
    // a live model, so AllocTexturesForLoading takes them as it would another planet's.
    for (M2Textures* t : freeCache) {
        forget(t);
    }
    for (M2Textures* t : M2TextureLoader::freePool) {
        forget(t);
    }
    std::vector<M2Textures*>& loading = M2TextureLoader::loadingPool;
    for (auto it = loading.begin(); it != loading.end();) {
        if (forget(*it)) {
            // With its requests dropped the set has nothing to wait for, so it is parked. The push
            // comes before the erase, after which the iterator refers to the next set.
            M2TextureLoader::freePool.push_back(*it);
            it = loading.erase(it);
        } else {
            ++it;
        }
    }
}

void M2TexturesCache::Reset() {
    M2TextureLoader::Reset();
    freeCache.clear();
    allCache.clear();
    largestSet = 0;
    overBudget = false;
}

}  // namespace planet
