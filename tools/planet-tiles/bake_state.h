#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace tiles {

// What a bake is made with; a saved state is only resumed by a bake with the same parameters.
struct BakeParams {
    int32_t maxLod = 0;
    int32_t tileSize = 0;
    uint64_t fingerprint = 0;  // of the sources and the baking method

    friend bool operator==(const BakeParams&, const BakeParams&) = default;
};

// The baker's progress: one byte per sector, UNKNOWN until the sector's flags are known, then its
// SectorDataFlags, with TILES_WRITTEN once its tile files exist. Entries may be set from many threads while
// another saves them.
class BakeState {
public:
    static constexpr uint8_t UNKNOWN = 0xFF;
    static constexpr uint8_t TILES_WRITTEN = 0x40;
    static constexpr uint8_t FLAG_MASK = 0x3F;

    BakeState(const BakeParams& params, int64_t count);

    // Takes over a saved state written with the same parameters and sector count; false (and the state
    // left all UNKNOWN) when there is none, it does not match, or it is damaged.
    bool Load(const std::string& path);
    // Replaces the file as a whole. Throws platform::StorageError on failure.
    void Save(const std::string& path) const;
    // The parameters of a saved state, for the server.
    static std::optional<BakeParams> ReadParams(const std::string& path);

    int64_t Count() const { return count; }
    uint8_t Get(int64_t i) const { return entries[static_cast<size_t>(i)].load(std::memory_order_relaxed); }
    void Set(int64_t i, uint8_t value) {
        entries[static_cast<size_t>(i)].store(value, std::memory_order_relaxed);
    }
    const BakeParams& Params() const { return params; }

private:
    BakeParams params;
    int64_t count;
    std::unique_ptr<std::atomic<uint8_t>[]> entries;
};

}  // namespace tiles
