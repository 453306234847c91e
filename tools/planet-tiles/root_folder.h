#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tiles {

// A folder opened once, and files and folders reached only beneath it: a path that leaves it by "..", by a
// symbolic link (to a file or to a folder anywhere on the way) or by an absolute link is refused by the
// kernel while it resolves the path, so nothing is read or written outside however the tree changes.
class RootFolder {
public:
    enum class Open { Ok, Missing, Outside, NotAFile, Failed };

    // What an opened file is, as of its opening.
    struct FileInfo {
        uint64_t size = 0;
        int64_t modifiedNs = 0;  // since the epoch
        uint64_t inode = 0;
    };

    // Throws std::runtime_error when `path` is not a folder.
    explicit RootFolder(const std::string& path);
    ~RootFolder();
    RootFolder(const RootFolder&) = delete;
    RootFolder& operator=(const RootFolder&) = delete;

    // Opens a regular file for reading, never blocking (a FIFO is not a file). On Ok, `fd` and `info` are
    // set and the caller owns `fd`.
    Open OpenFile(const std::string& relative, int& fd, FileInfo& info) const;

    // Whether the folder holding `relative` leads outside (a missing folder does not).
    bool FolderLeaves(const std::string& relative) const;

    // Writes `bytes` as `relative` through a temporary file and a rename inside its folder, making missing
    // folders on the way. Throws platform::StorageError on failure, also when the way leads outside.
    void WriteFileAtomic(const std::string& relative, const std::vector<uint8_t>& bytes) const;

private:
    // A folder beneath the root, made when missing; -1 with errno set on failure.
    int OpenFolder(const std::string& relative, bool create) const;

    int rootFd = -1;
};

}  // namespace tiles
