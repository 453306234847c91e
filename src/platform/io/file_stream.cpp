#include "platform/io/file_stream.h"

#include "platform/core/errors.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace platform {

namespace {

std::string Describe(const char* operation, const std::string& path, int error) {
    return std::string("cannot ") + operation + " file '" + path + "': " + std::strerror(error);
}

void CloseQuietly(int fd) {
    // Retrying close after EINTR is wrong on Linux: the descriptor is gone either way.
    ::close(fd);
}

}  // namespace

FileStream::FileStream(const std::string& path, FileMode mode, FileAccess access) {
    Open(path, mode, access);
}

FileStream::~FileStream() {
    if (fd_ >= 0) {
        CloseQuietly(fd_);
    }
}

FileStream::FileStream(FileStream&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      writable_(other.writable_),
      position_(std::exchange(other.position_, 0)),
      path_(std::move(other.path_)) {}

FileStream& FileStream::operator=(FileStream&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) {
            CloseQuietly(fd_);
        }
        fd_ = std::exchange(other.fd_, -1);
        writable_ = other.writable_;
        position_ = std::exchange(other.position_, 0);
        path_ = std::move(other.path_);
    }
    return *this;
}

void FileStream::Open(const std::string& path, FileMode mode, FileAccess access) {
    if (fd_ >= 0) {
        throw StorageError("cannot open file '" + path + "': the stream already holds '" + path_ + "'");
    }
    if (mode != FileMode::OpenExisting && access == FileAccess::Read) {
        throw StorageError("cannot open file '" + path + "': creating or truncating needs write access");
    }
    int flags = O_CLOEXEC | (access == FileAccess::ReadWrite ? O_RDWR : O_RDONLY);
    switch (mode) {
        case FileMode::OpenExisting:
            break;
        case FileMode::CreateNew:
            flags |= O_CREAT | O_EXCL;
            break;
        // Truncation waits for the lock: emptying the file before it would destroy another opener's data.
        case FileMode::Truncate:
        case FileMode::OpenOrCreate:
            flags |= O_CREAT;
            break;
    }
    int fd;
    do {
        fd = ::open(path.c_str(), flags, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        throw StorageError(Describe("open", path, errno));
    }
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        CloseQuietly(fd);
        throw StorageError(Describe("open", path, EISDIR));
    }
    int locked;
    do {
        locked = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        const int error = errno;
        CloseQuietly(fd);
        if (error == EWOULDBLOCK) {
            throw StorageError("cannot open file '" + path + "': it is in use by another opener (" +
                               std::strerror(error) + ")");
        }
        throw StorageError(Describe("lock", path, error));
    }
    if (mode == FileMode::Truncate && ::ftruncate(fd, 0) != 0) {
        const int error = errno;
        CloseQuietly(fd);
        throw StorageError(Describe("truncate", path, error));
    }
    fd_ = fd;
    writable_ = access == FileAccess::ReadWrite;
    position_ = 0;
    path_ = path;
}

void FileStream::Seek(int64_t offset) {
    RequireOpen("seek in");
    if (offset < 0) {
        throw StorageError("cannot seek in file '" + path_ + "': offset " + std::to_string(offset) +
                           " is before the start");
    }
    position_ = offset;
}

size_t FileStream::Read(uint8_t* data, size_t count) {
    RequireOpen("read");
    size_t done = 0;
    while (done < count) {
        const ssize_t n = ::pread(fd_, data + done, count - done, static_cast<off_t>(position_));
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            Fail("read", errno);
        }
        if (n == 0) {
            break;
        }
        done += static_cast<size_t>(n);
        position_ += n;
    }
    return done;
}

void FileStream::Write(const uint8_t* data, size_t count) {
    RequireOpen("write");
    if (!writable_) {
        Fail("write", EBADF);
    }
    size_t done = 0;
    while (done < count) {
        const ssize_t n = ::pwrite(fd_, data + done, count - done, static_cast<off_t>(position_));
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            Fail("write", errno);
        }
        if (n == 0) {
            Fail("write", EIO);
        }
        done += static_cast<size_t>(n);
        position_ += n;
    }
}

void FileStream::Flush() {
    RequireOpen("flush");
}

void FileStream::Sync() {
    RequireOpen("sync");
    if (::fsync(fd_) != 0) {
        Fail("sync", errno);
    }
}

int64_t FileStream::Length() const {
    RequireOpen("measure");
    struct stat info {};
    if (::fstat(fd_, &info) != 0) {
        Fail("measure", errno);
    }
    return static_cast<int64_t>(info.st_size);
}

void FileStream::Close() {
    if (fd_ < 0) {
        return;
    }
    const int fd = std::exchange(fd_, -1);
    position_ = 0;
    // The lock goes with the descriptor. A failing close can report a delayed write error (NFS), so it is
    // not swallowed.
    if (::close(fd) != 0 && errno != EINTR) {
        Fail("close", errno);
    }
}

void FileStream::RequireOpen(const char* operation) const {
    if (fd_ < 0) {
        throw StorageError(std::string("cannot ") + operation + " file '" + path_ +
                           "': the stream is closed");
    }
}

void FileStream::Fail(const char* operation, int error) const {
    throw StorageError(Describe(operation, path_, error));
}

}  // namespace platform
