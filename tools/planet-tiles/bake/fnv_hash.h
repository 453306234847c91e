#pragma once

#include <cstddef>
#include <cstdint>

namespace planet {

// 64-bit FNV-1a: the fingerprints that tell a bake's inputs apart.
constexpr uint64_t FNV_OFFSET_BASIS = 14695981039346656037ull;

inline void FnvMixBytes(uint64_t& hash, const void* data, size_t size) {
    constexpr uint64_t PRIME = 1099511628211ull;
    const auto* bytes = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i) {
        hash ^= bytes[i];
        hash *= PRIME;
    }
}

// The value's eight bytes, lowest first, so that a fingerprint is the same on every machine.
inline void FnvMixValue(uint64_t& hash, uint64_t value) {
    uint8_t bytes[8];
    for (size_t i = 0; i < 8; ++i) {
        bytes[i] = static_cast<uint8_t>(value >> (8 * i));
    }
    FnvMixBytes(hash, bytes, sizeof bytes);
}

}  // namespace planet
