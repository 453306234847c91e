#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Whole-file helpers. Failures throw StorageError naming the path and the OS error text.
class Files {
public:
    // True when `path` names something that is not a directory.
    static bool Exists(const std::string& path);
    static bool DirectoryExists(const std::string& path);
    static std::vector<uint8_t> ReadAllBytes(const std::string& path);
    // Replaces the file as a whole: the bytes go to a temporary file in the same folder, reach the disk,
    // and are renamed over `path`, so a crash leaves either the old file or the new one, never a part.
    static void WriteAllBytes(const std::string& path, std::span<const uint8_t> bytes);
    // Creates the folder and its missing parents; an existing folder is fine.
    static void CreateDirectories(const std::string& path);
    // The part after the last directory separator.
    static std::string FileName(std::string_view path);
    // The part before the last directory separator; empty when there is none.
    static std::string DirectoryName(std::string_view path);
    // `directory` + separator + `name`, without doubling a separator.
    static std::string Combine(std::string_view directory, std::string_view name);
    static char DirectorySeparator() { return '/'; }
};

}  // namespace platform
