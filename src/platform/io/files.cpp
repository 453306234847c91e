/*
 * Reads and replaces whole files through POSIX calls, and splits and joins paths as plain text. A
 * read opens the file, takes its size as a first buffer length and reads on until the end. A write
 * fills a temporary file beside the target, syncs it, renames it over the target and then syncs
 * the folder, and that order is what keeps the old content intact until the new content is
 * complete. Failed system calls go through one helper that turns an errno value into a
 * StorageError.
 */
#include "platform/io/files.h"

#include "platform/core/errors.h"
#include "platform/io/persistent_storage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace platform {

namespace {

[[noreturn]] void Fail(const char* operation, const std::string& path, int error) {
    throw StorageError(std::string("cannot ") + operation + " file '" + path + "': " + std::strerror(error));
}

// A signal can interrupt open before it does anything, so EINTR means try again. The mode matters
// only when the flags contain O_CREAT.
int OpenRetrying(const char* path, int flags, mode_t mode = 0) {
    int fd;
    do {
        fd = ::open(path, flags, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// Writes everything or returns the errno of the failure (0 on success).
int WriteFully(int fd, const uint8_t* data, size_t count) {
    size_t done = 0;
    while (done < count) {
        const ssize_t n = ::write(fd, data + done, count - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        // A write that accepts nothing sets no errno, and retrying it could loop forever, so it
        // counts as an I/O error.
        if (n == 0) {
            return EIO;
        }
        done += static_cast<size_t>(n);
    }
    return 0;
}

// For "/data/a.bin" in process 812 the first name is "/data/.a.bin.tmp-812-0". Staying in the
// target's folder keeps the later rename within one file system, and the atomic counter gives
// concurrent calls different names.
std::string TempSibling(const std::string& path) {
    static std::atomic<unsigned> counter{0};
    const std::string directory = Files::DirectoryName(path);
    const std::string name = "." + Files::FileName(path) + ".tmp-" + std::to_string(::getpid()) + "-" +
                             std::to_string(counter.fetch_add(1));
    return directory.empty() ? name : Files::Combine(directory, name);
}

}  // namespace

bool Files::Exists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

bool Files::DirectoryExists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::vector<uint8_t> Files::ReadAllBytes(const std::string& path) {
    const int fd = OpenRetrying(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        Fail("read", path, errno);
    }
    std::vector<uint8_t> bytes;
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        // Saved first because close may overwrite errno.
        const int error = errno;
        ::close(fd);
        Fail("read", path, error);
    }
    // Opening a folder read-only succeeds, so it has to be turned away here.
    if (S_ISDIR(info.st_mode)) {
        ::close(fd);
        Fail("read", path, EISDIR);
    }
    bytes.resize(static_cast<size_t>(info.st_size));
    size_t done = 0;
    // The size is a hint only: the file may change while it is read, and special files report 0.
    for (;;) {
        // A full buffer must grow even at the expected size, since a zero-length read would look
        // like the end of the file. A 100-byte file fills 100 bytes, grows to 65636, reads 0 and
        // is cut back to 100.
        if (done == bytes.size()) {
            bytes.resize(bytes.size() + 64 * 1024);
        }
        const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            const int error = errno;
            ::close(fd);
            Fail("read", path, error);
        }
        if (n == 0) {
            break;
        }
        done += static_cast<size_t>(n);
    }
    ::close(fd);
    bytes.resize(done);
    return bytes;
}

void Files::WriteAllBytes(const std::string& path, std::span<const uint8_t> bytes) {
    if (DirectoryExists(path)) {
        Fail("write", path, EISDIR);
    }
    std::string temp;
    int fd = -1;
    // Only a name that is already taken leads to another attempt, and each attempt draws a new
    // counter value.
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = TempSibling(path);
        fd = OpenRetrying(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) {
            Fail("write", path, errno);
        }
    }
    if (fd < 0) {
        Fail("write", path, EEXIST);
    }
    int error = WriteFully(fd, bytes.data(), bytes.size());
    // Without the sync a crash right after the rename can leave an empty file under the new name.
    if (error == 0 && ::fsync(fd) != 0) {
        error = errno;
    }
    // The first error is the one reported. An interrupted close is ignored, as the data has
    // already been synced.
    if (::close(fd) != 0 && error == 0 && errno != EINTR) {
        error = errno;
    }
    if (error == 0 && ::rename(temp.c_str(), path.c_str()) != 0) {
        error = errno;
    }
    if (error != 0) {
        ::unlink(temp.c_str());
        Fail("write", path, error);
    }
    PersistentStorage::Changed();
    // Make the rename itself durable; failing to sync the folder loses nothing already written.
    const std::string directory = DirectoryName(path);
    const int dirFd =
        OpenRetrying(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
}

void Files::CreateDirectories(const std::string& path) {
    std::error_code error;
    std::filesystem::create_directories(path, error);
    if (error) {
        throw StorageError("cannot create folder '" + path + "': " + error.message());
    }
    // Success is confirmed by checking that the path now really is a folder.
    if (!DirectoryExists(path)) {
        throw StorageError("cannot create folder '" + path + "': " + std::strerror(ENOTDIR));
    }
}

std::string Files::FileName(std::string_view path) {
    const size_t slash = path.find_last_of(DirectorySeparator());
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string Files::DirectoryName(std::string_view path) {
    const size_t slash = path.find_last_of(DirectorySeparator());
    if (slash == std::string_view::npos) {
        return {};
    }
    // The root keeps its slash: "/a" gives "/", while "a/b" gives "a".
    return std::string(slash == 0 ? path.substr(0, 1) : path.substr(0, slash));
}

std::string Files::Combine(std::string_view directory, std::string_view name) {
    std::string result(directory);
    // An empty folder adds no separator, so a relative name does not become an absolute one.
    if (!result.empty() && result.back() != DirectorySeparator() && !name.empty()) {
        result += DirectorySeparator();
    }
    result += name;
    return result;
}

}  // namespace platform
