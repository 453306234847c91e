#pragma once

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

// `flags` and `mask` share a bit.
constexpr bool HasAnyFlag(SectorDataFlags flags, SectorDataFlags mask) {
    return (flags & mask) != SectorDataFlags::Default;
}

// Texture layers in their fixed order: of a sector's requests, of per-layer arrays and of the byte arrays
// in a cache data block.
enum class SectorLayer : int32_t { Rgb = 0, Normal = 1, Spec = 2, Night = 3, Clouds = 4 };
constexpr int32_t SECTOR_LAYER_COUNT = 5;

// The flags that make a layer uniform: colour Dif, normal Nrm, specular SpcWatter or SpcLand, night Nig,
// clouds Cld.
constexpr SectorDataFlags LayerFlags(int32_t layer) {
    switch (layer) {
        case 0:
            return SectorDataFlags::Dif;
        case 1:
            return SectorDataFlags::Nrm;
        case 2:
            return SectorDataFlags::SpcWatter | SectorDataFlags::SpcLand;
        case 3:
            return SectorDataFlags::Nig;
        case 4:
            return SectorDataFlags::Cld;
        default:
            return SectorDataFlags::Default;
    }
}

// A layer is present for a sector (requested, stored and decoded) when the planet uses it and its flag is
// clear.
constexpr bool IsLayerPresent(int32_t layer, bool configured, SectorDataFlags flags) {
    return configured && !HasAnyFlag(flags, LayerFlags(layer));
}

}  // namespace planet
