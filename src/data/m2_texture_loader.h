#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "data/m2_textures.h"

namespace planet {

// The process-wide loading queue: sets that sectors asked for and that are not ready yet. At most three
// sectors download at a time; texture creation is bounded by the texture source's per-frame budget.
class M2TextureLoader {
public:
    // Waiting for a download, downloading or waiting for texture creation, in first-queued order.
    // At most this many sectors download at the same time.
    static constexpr int32_t MAX_DOWNLOADS = 3;

    static inline std::vector<M2Textures*> loadingPool;
    // Sets no sector wanted any more; they hold no record and may hold stale textures.
    static inline std::vector<M2Textures*> freePool;
    // One line per downloading set.
    static inline std::string strLoading;
    // The status text last shown by the model.
    static inline std::string strLoading2;

    // A ready set, or null after queueing it (or marking the queued one as needed).
    static M2Textures* LoadSectorTextures(const SectorKey& key, M2TextureSource* textureSource,
                                          SectorFileItem* fileCacheItem, int32_t texelsWanted = 0);
    // A sector's own set was decoded smaller than the sector is now drawn: decoded again at the end of the
    // frame if the frame's budget has room after the sets that sectors wait for, and the sets are within
    // their byte budget.
    static void Refine(M2Textures* t);
    // Start of frame.
    static void ClearNeededFlags();
    // Completes the downloads whose answers are in and makes the textures of those a sector asked for
    // (`needed`) within the frame's budget. The model calls it before the sector passes, with the flags of
    // the frame before, so that a sector whose answer came in this frame is drawn with its set in this
    // frame; ProcessLoading calls it too.
    static void FinishDownloads();
    // A queued set was asked for in this frame: some sector still waits for its textures.
    static bool AnyNeeded();
    // End of frame: parks unwanted sets, finishes downloads, starts new ones, rebuilds the status text.
    static void ProcessLoading();

    // Empties both pools and the status texts (tests).
    static void Reset();

    // Sets held by sectors that asked in this frame to be decoded finer.
    static inline std::vector<M2Textures*> refinePool;

private:
    static void UpdateStatus(size_t size);
    static void RefineSets();

    // Keys of the downloading sets that strLoading was last built from.
    static inline std::vector<std::array<int32_t, 4>> statusKeys;
    static inline std::vector<std::array<int32_t, 4>> statusScratch;
};

}  // namespace planet
