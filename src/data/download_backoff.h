#pragma once

#include "data/sector_key.h"

#include <cstdint>
#include <unordered_map>

namespace planet {

// Failed downloads are retried without a limit, but never at once: each sector waits FIRST_DELAY seconds
// after its first failure, twice as long after each further one, at most MAX_DELAY. A success forgets it.
class DownloadBackoff {
public:
    static constexpr double FIRST_DELAY = 1.0;
    static constexpr double MAX_DELAY = 60.0;

    // The wait after `failures` failures in a row (0 for none).
    static double Delay(int failures);

    // Whether the sector may be fetched at time `now` (seconds).
    bool Due(const SectorKey& key, double now) const;
    void Failed(const SectorKey& key, double now);
    void Succeeded(const SectorKey& key);
    // The sector's failures in a row.
    int Failures(const SectorKey& key) const;

private:
    struct Entry {
        int failures = 0;
        double due = 0.0;
    };
    static uint64_t Pack(const SectorKey& key);

    std::unordered_map<uint64_t, Entry> entries;
};

}  // namespace planet
