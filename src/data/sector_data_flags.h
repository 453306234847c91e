#pragma once

#include <array>
#include <cstdint>

namespace planet {

// Layer flags of a sector's cache record: a set flag marks the layer as uniform for the sector, drawn with a
// default texture and never downloaded or stored.
enum class SectorDataFlags : int32_t {
    Default = 0,
    SpcWatter = 1,
    SpcLand = 2,
    Dif = 4,
    Nrm = 8,
    Nig = 16,
    Cld = 32,
};

constexpr SectorDataFlags operator|(SectorDataFlags a, SectorDataFlags b) {
    return static_cast<SectorDataFlags>(static_cast<int32_t>(a) | static_cast<int32_t>(b));
}
constexpr SectorDataFlags operator&(SectorDataFlags a, SectorDataFlags b) {
    return static_cast<SectorDataFlags>(static_cast<int32_t>(a) & static_cast<int32_t>(b));
}
constexpr SectorDataFlags operator^(SectorDataFlags a, SectorDataFlags b) {
    return static_cast<SectorDataFlags>(static_cast<int32_t>(a) ^ static_cast<int32_t>(b));
}
constexpr SectorDataFlags operator~(SectorDataFlags a) {
    return static_cast<SectorDataFlags>(~static_cast<int32_t>(a));
}
constexpr SectorDataFlags& operator|=(SectorDataFlags& a, SectorDataFlags b) {
    return a = a | b;
}
constexpr SectorDataFlags& operator&=(SectorDataFlags& a, SectorDataFlags b) {
    return a = a & b;
}
constexpr SectorDataFlags& operator^=(SectorDataFlags& a, SectorDataFlags b) {
    return a = a ^ b;
}

// The six layer flags in bit order, and their names, for counting and printing.
constexpr std::array<SectorDataFlags, 6> SECTOR_DATA_FLAGS = {
    SectorDataFlags::SpcWatter, SectorDataFlags::SpcLand, SectorDataFlags::Dif,
    SectorDataFlags::Nrm,       SectorDataFlags::Nig,     SectorDataFlags::Cld};
constexpr std::array<const char*, SECTOR_DATA_FLAGS.size()> SECTOR_DATA_FLAG_NAMES = {
    "SpcWatter", "SpcLand", "Dif", "Nrm", "Nig", "Cld"};

// `flags` and `mask` share a bit.
constexpr bool HasAnyFlag(SectorDataFlags flags, SectorDataFlags mask) {
    return (flags & mask) != SectorDataFlags::Default;
}

}  // namespace planet
