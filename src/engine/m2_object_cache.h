#pragma once

#include "data/sector_key.h"
#include "engine/m2_object.h"
#include "engine/m2_sector_sources.h"

#include <memory>
#include <vector>

namespace planet {

// The process-wide pool of render objects, shared by all planet models. Objects are never destroyed: freed
// ones wait in the free list, to be taken back first for the same key, then the oldest once more than 100 are
// free.
class M2ObjectCache {
public:
    // Once the free list holds this many objects, allocation recycles the oldest instead of constructing.
    static constexpr size_t RECYCLE_COUNT = 101;

    // Free objects in the order they were freed; every one has cached set.
    static inline std::vector<M2Object*> freeCache;
    // Every object ever constructed. Owns them for the whole run.
    static inline std::vector<std::unique_ptr<M2Object>> allCache;

    static M2Object* AllocSectorObject(const SectorKey& key, const M2SectorSources& sources,
                                       M2Textures* textures, M2Textures* useTextures);
    // The object must be inactive; its scene objects stay where they are, hidden.
    static void FreeSectorObject(M2Object* sectorObject);

    // A model's sources are going away: free objects built for them forget them, so a later source at the
    // same address never matches them and their meshes are rebuilt when they are taken again.
    static void ForgetSources(const M2MeshSource* meshSource, const M2TextureSource* textureSource);

    // Forgets every object (tests; the running application never calls it).
    static void Reset();
};

}  // namespace planet
