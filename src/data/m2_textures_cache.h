#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "data/m2_textures.h"

namespace planet {

// The process-wide pool and history of texture sets, shared by all planet models. A set is never destroyed:
// handed-back sets wait in the history with their textures so that a sector seen again gets them at once.
class M2TexturesCache {
public:
    // A planet keeps at least this many handed-back sets before its oldest is recycled.
    static inline int32_t FORCED_HISTORY = 33;
    // The texture memory all sets may hold together, CPU pixels and GPU copies alike. It bounds the sets
    // nobody uses: they give their textures up to stay within what the sets in use leave of it, parked ones
    // and the history's oldest first. A set in use keeps its textures, and the sets in use never keep a
    // sector from getting one, however far past the budget they are.
    static inline size_t BYTE_BUDGET = size_t{96} << 20;

    // Every set ever created, in creation order. Owns the sets for the whole run.
    static inline std::vector<std::unique_ptr<M2Textures>> allCache;
    // The history, oldest first; every set in it has cached set.
    static inline std::vector<M2Textures*> freeCache;

    // The one entry for sectors: a ready set, or null while it is not ready (ask again next frame).
    // `texelsWanted`: the longest edge in screen pixels at which the sector is drawn (0: not known), what
    // its layers are decoded for.
    static M2Textures* AllocTextures(const SectorKey& key, M2TextureSource* textureSource,
                                     SectorFileItem* fileCacheItem, bool onlyFromCache,
                                     int32_t texelsWanted = 0);
    // A sector hands its set back into the history.
    static void FreeTextures(M2Textures* t);
    // A blank or recycled set for the loader: other planets' sets first, then a new one while this planet's
    // history is not longer than FORCED_HISTORY and another set fits the budget (or the history is empty),
    // else this planet's oldest. Never null.
    static M2Textures* AllocTexturesForLoading(const M2TextureSource* textureSource);
    // Diagnostic: raises when a set with this identity already exists.
    static void TestTexturesBeforeAlloc(const SectorKey& key, const M2TextureSource* textureSource);

    // Texture memory held by every set.
    static size_t Bytes();
    // Whether the sets were past BYTE_BUDGET when NoteBudget last looked (once a frame, before the passes).
    static inline bool overBudget = false;
    static void NoteBudget() { overBudget = Bytes() > BYTE_BUDGET; }
    // Until the sets fit BYTE_BUDGET, the sets nobody uses give their textures up and lose their identity:
    // the parked sets first, then the history (other planets' than `current`, then the oldest). Downloading
    // sets are kept.
    static void Trim(const M2TextureSource* current);

    // A model's texture source is going away: sets made for it in the history and in the loading queue
    // forget it (their downloads are dropped), so no later model is handed one of them.
    static void ForgetSource(const M2TextureSource* textureSource);

    // Forgets every set (tests; the running application never calls it).
    static void Reset();

private:
    // The largest set seen, the size a new set is expected to reach.
    static inline size_t largestSet = 0;
};

}  // namespace planet
