// planet-tiles inspect's verification of a cache file, over arbitrary bytes.

#include "planet-tiles/bake/cache_file_inspector.h"
#include "platform/io/memory_stream.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    platform::MemoryStream memory(std::vector<uint8_t>(data, data + size));
    // All five layers, and the colour layer alone: blocks parse differently with each.
    for (const planet::SectorLayerSet& layers : {planet::SectorLayerSet{true, true, true, true, true},
                                                 planet::SectorLayerSet{true, false, false, false, false}}) {
        planet::CacheFileInspector inspector(layers);
        inspector.Inspect(memory);
    }
    return 0;
}
