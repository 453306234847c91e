// The check a downloaded headers file or a seed passes before it becomes the cache file.

#include "data/cache_file_check.h"

#include <cstddef>
#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    planet::CheckCacheFile(std::span<const uint8_t>(data, size));
    return 0;
}
