#include "data/download_backoff.h"

#include <algorithm>
#include <cmath>

namespace planet {

double DownloadBackoff::Delay(int failures) {
    if (failures <= 0) {
        return 0.0;
    }
    // 2^6 s already passes the cap: the exponent is bounded before the power is taken.
    const int doublings = std::min(failures - 1, 7);
    return std::min(MAX_DELAY, FIRST_DELAY * std::ldexp(1.0, doublings));
}

uint64_t DownloadBackoff::Pack(const SectorKey& key) {
    // Side and level in the top bits, 28 bits each for column and row: deeper than any planet goes.
    return (static_cast<uint64_t>(key.side & 0x7) << 61) | (static_cast<uint64_t>(key.lod & 0x1F) << 56) |
           (static_cast<uint64_t>(key.lodx & 0x0FFFFFFF) << 28) |
           static_cast<uint64_t>(key.lody & 0x0FFFFFFF);
}

bool DownloadBackoff::Due(const SectorKey& key, double now) const {
    const auto it = entries.find(Pack(key));
    return it == entries.end() || now >= it->second.due;
}

void DownloadBackoff::Failed(const SectorKey& key, double now) {
    Entry& entry = entries[Pack(key)];
    ++entry.failures;
    entry.due = now + Delay(entry.failures);
}

void DownloadBackoff::Succeeded(const SectorKey& key) {
    entries.erase(Pack(key));
}

int DownloadBackoff::Failures(const SectorKey& key) const {
    const auto it = entries.find(Pack(key));
    return it != entries.end() ? it->second.failures : 0;
}

}  // namespace planet
