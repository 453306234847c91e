#pragma once

namespace planet {

// The planet a texture source serves, chosen from the cache file's name.
enum class SourceID { Unknown = 0, Earth = 1, Mars = 2, Moon = 3 };

}  // namespace planet
