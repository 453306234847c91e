#pragma once

#include "engine/m2_sector.h"

#include <memory>
#include <vector>

namespace planet {

class M2MeshSource;
class M2TextureSource;

// The process-wide pool of sectors, shared by all planet models. Sectors are never destroyed: a freed sector
// waits in the free list with its corners and header record, so wanting its key again costs nothing.
class M2SectorCache {
public:
    // Once the free list holds this many sectors, allocation recycles the oldest instead of constructing.
    static constexpr size_t RECYCLE_COUNT = 101;

    // Free sectors in the order they were freed; every one has `cached` set.
    static inline std::vector<M2Sector*> freeCache;
    // Every sector ever constructed; owns them for the whole run.
    static inline std::vector<std::unique_ptr<M2Sector>> allSectors;

    // The free sector of that key and sources as it is, else a recycled or new one initialised for it.
    static M2Sector* AllocSector(int ichild, const SectorKey& key, M2Sector* parent,
                                 const M2SectorSources& sources);
    // The sector must have been deactivated.
    static void FreeSector(M2Sector* sector);

    // A model's sources are going away: free sectors that refer to them forget them (and their records), so
    // they count as another planet's and a later source at the same address never matches them.
    static void ForgetSources(const M2MeshSource* meshSource, const M2TextureSource* textureSource);

    // Forgets every sector (tests; the running application never calls it).
    static void Reset();
};

}  // namespace planet
