#pragma once

#include "data/sector_data_flags.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace planet {

// Texture layers in their fixed order: of a sector's requests, of per-layer arrays and of the byte arrays
// in a cache data block.
enum class SectorLayer : int32_t { Rgb = 0, Normal = 1, Spec = 2, Night = 3, Clouds = 4 };
constexpr int32_t SECTOR_LAYER_COUNT = 5;

// Every layer in layer order, for loops.
constexpr std::array<SectorLayer, SECTOR_LAYER_COUNT> SECTOR_LAYERS = {
    SectorLayer::Rgb, SectorLayer::Normal, SectorLayer::Spec, SectorLayer::Night, SectorLayer::Clouds};

constexpr size_t LayerIndex(SectorLayer layer) {
    return static_cast<size_t>(layer);
}

// One value per layer, indexed by the layer (or its number).
template <typename T>
struct PerLayer : std::array<T, SECTOR_LAYER_COUNT> {
    using std::array<T, SECTOR_LAYER_COUNT>::operator[];
    constexpr T& operator[](SectorLayer layer) { return (*this)[LayerIndex(layer)]; }
    constexpr const T& operator[](SectorLayer layer) const { return (*this)[LayerIndex(layer)]; }
};

// Which layers a planet uses, in layer order.
using SectorLayerSet = PerLayer<bool>;

// The flags that make a layer uniform: colour Dif, normal Nrm, specular SpcWatter or SpcLand, night Nig,
// clouds Cld.
constexpr PerLayer<SectorDataFlags> LAYER_FLAGS = {SectorDataFlags::Dif, SectorDataFlags::Nrm,
                                                   SectorDataFlags::SpcWatter | SectorDataFlags::SpcLand,
                                                   SectorDataFlags::Nig, SectorDataFlags::Cld};

constexpr SectorDataFlags LayerFlags(SectorLayer layer) {
    return LAYER_FLAGS[layer];
}
constexpr SectorDataFlags LayerFlags(int32_t layer) {
    return layer >= 0 && layer < SECTOR_LAYER_COUNT ? LAYER_FLAGS[static_cast<size_t>(layer)]
                                                    : SectorDataFlags::Default;
}

// A layer is present for a sector (requested, stored and decoded) when the planet uses it and its flag is
// clear.
constexpr bool IsLayerPresent(SectorLayer layer, bool configured, SectorDataFlags flags) {
    return configured && !HasAnyFlag(flags, LayerFlags(layer));
}
constexpr bool IsLayerPresent(int32_t layer, bool configured, SectorDataFlags flags) {
    return configured && !HasAnyFlag(flags, LayerFlags(layer));
}

// The layer folders on the texture server, in layer order.
constexpr PerLayer<std::string_view> LAYER_NAMES = {"rgb", "normal", "spec", "night", "clouds"};

// "rgb", "normal", "spec", "night" or "clouds"; empty for a number outside the layers.
constexpr const char* LayerName(int32_t layer) {
    return layer >= 0 && layer < SECTOR_LAYER_COUNT ? LAYER_NAMES[static_cast<size_t>(layer)].data() : "";
}
// The layer of a folder name; empty for an unknown name.
constexpr std::optional<int32_t> ParseLayerName(std::string_view name) {
    for (int32_t i = 0; i < SECTOR_LAYER_COUNT; ++i) {
        if (name == LAYER_NAMES[static_cast<size_t>(i)]) {
            return i;
        }
    }
    return std::nullopt;
}

// The base URL of each layer; an empty one: the planet does not use the layer.
using LayerBases = PerLayer<std::string>;

}  // namespace planet
