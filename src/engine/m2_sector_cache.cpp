#include "engine/m2_sector_cache.h"

#include "data/m2_texture_source.h"
#include "data/sector_file_cache.h"
#include "platform/core/errors.h"

#include <algorithm>

namespace planet {

namespace {

[[noreturn]] void CachedFlagMismatch() {
    throw platform::InternalError("Internal Error (cached flag mismatch)");
}

// A sector of another planet is about to hold a record of this one: it gives its old record back to the
// file it came from first, so that file's map no longer points at an item that now holds a different
// record (which a finishing download could otherwise rewrite into the wrong file).
void ReleaseForeignRecord(M2Sector& sector) {
    SectorFileItem& item = sector.fileCacheItem;
    if (item.fptr == -1) {
        return;
    }
    SectorFileCache* fileCache =
        sector.textureSource != nullptr ? sector.textureSource->fileCache.get() : nullptr;
    if (fileCache != nullptr && fileCache->IsOpen() && item.sourceName == sector.textureSource->sourceName) {
        fileCache->Release(item);
    }
    item.Reset();
}

M2Sector* Take(std::vector<M2Sector*>::iterator at) {
    M2Sector* sector = *at;
    if (!sector->cached) {
        CachedFlagMismatch();
    }
    M2SectorCache::freeCache.erase(at);
    sector->cached = false;
    return sector;
}

}  // namespace

M2Sector* M2SectorCache::AllocSector(int ichild, const SectorKey& key, M2Sector* parent,
                                     const M2SectorSources& sources) {
    M2MeshSource* meshSource = sources.meshSource;
    M2TextureSource* textureSource = sources.textureSource;
    for (auto it = freeCache.begin(); it != freeCache.end(); ++it) {
        if ((*it)->Compare(key, meshSource, textureSource)) {
            M2Sector* sector = Take(it);
            sector->ReInitSector(parent, meshSource, textureSource);
            return sector;
        }
    }

    M2Sector* sector = nullptr;
    const auto foreign = std::find_if(freeCache.begin(), freeCache.end(), [&](const M2Sector* s) {
        return s->meshSource != meshSource || s->textureSource != textureSource;
    });
    if (foreign != freeCache.end()) {
        sector = Take(foreign);
        ReleaseForeignRecord(*sector);
    } else if (freeCache.size() >= RECYCLE_COUNT) {
        sector = Take(freeCache.begin());
    } else {
        allSectors.push_back(std::make_unique<M2Sector>());
        sector = allSectors.back().get();
    }
    try {
        sector->InitSector(ichild, key, parent, sources);
    } catch (...) {
        // Back to the free list as nobody's sector: it is neither leaked nor ever taken for this key
        // with a record it never read.
        ReleaseForeignRecord(*sector);
        sector->meshSource = nullptr;
        sector->textureSource = nullptr;
        sector->parent = nullptr;
        sector->cached = true;
        freeCache.push_back(sector);
        throw;
    }
    return sector;
}

void M2SectorCache::FreeSector(M2Sector* sector) {
    if (sector->cached) {
        CachedFlagMismatch();
    }
    sector->ClearSector();
    sector->cached = true;
    freeCache.push_back(sector);
}

void M2SectorCache::ForgetSources(const M2MeshSource* meshSource, const M2TextureSource* textureSource) {
    for (M2Sector* sector : freeCache) {
        if (sector->meshSource != meshSource && sector->textureSource != textureSource) {
            continue;
        }
        ReleaseForeignRecord(*sector);
        sector->meshSource = nullptr;
        sector->textureSource = nullptr;
    }
}

void M2SectorCache::Reset() {
    freeCache.clear();
    allSectors.clear();
}

}  // namespace planet
