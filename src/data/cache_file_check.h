#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace planet {

// What is wrong with a whole cache or headers file held in memory, or an empty string when nothing is: a
// header of this version, and every record reachable from the six roots inside the file, reached only
// once, with its data block (if any) inside the file as well. Meant for a download or a seed before it
// becomes the cache file; reads nothing beyond `bytes`.
std::string CheckCacheFile(std::span<const uint8_t> bytes);

// Moves an unusable cache file aside as `<path>.damaged` (replacing an older one) and says so in the log
// with the path and `reason`. Returns false (and logs why) when it could not be moved.
bool SetCacheFileAside(const std::string& path, const std::string& reason);

}  // namespace planet
