/*
 * Implements a byte stream over a POSIX file descriptor, held under an exclusive lock for as long
 * as it is open. The stream keeps its own position and passes it to pread and pwrite, so Seek
 * makes no system call. Failures become StorageError with the operation and path.
 * PersistentStorage is told of a change after a completed Write and after an Open that may create
 * or empty a file.
 */
#include "platform/io/file_stream.h"

#include "platform/core/errors.h"
#include "platform/io/persistent_storage.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace platform {

namespace {

std::string Describe(const char* operation, const std::string& filePath, int error) {
    return std::string("cannot ") + operation + " file '" + filePath + "': " + std::strerror(error);
}

void CloseQuietly(int fileDescriptor) {
    // Retrying close after EINTR is wrong on Linux: the descriptor is gone either way.
    ::close(fileDescriptor);
}

}  // namespace

FileStream::FileStream(const std::string& filePath, FileMode mode, FileAccess access) {
    Open(filePath, mode, access);
}

FileStream::~FileStream() {
    if (fd >= 0) {
        CloseQuietly(fd);
    }
}

// The source is left with fd -1, so its destructor does not close the descriptor, and the lock,
// that now belong here.
FileStream::FileStream(FileStream&& other) noexcept
    : fd(std::exchange(other.fd, -1)),
      writable(other.writable),
      position(std::exchange(other.position, 0)),
      path(std::move(other.path)) {}

FileStream& FileStream::operator=(FileStream&& other) noexcept {
    // Without this check, self-assignment would close the stream's own descriptor.
    if (this != &other) {
        if (fd >= 0) {
            CloseQuietly(fd);
        }
        fd = std::exchange(other.fd, -1);
        writable = other.writable;
        position = std::exchange(other.position, 0);
        path = std::move(other.path);
    }
    return *this;
}

void FileStream::Open(const std::string& filePath, FileMode mode, FileAccess access) {
    if (fd >= 0) {
        throw StorageError("cannot open file '" + filePath + "': the stream already holds '" + path + "'");
    }
    // Refused before the file system is touched, so nothing is created by a call that could not
    // write to it.
    if (mode != FileMode::OpenExisting && access == FileAccess::Read) {
        throw StorageError("cannot open file '" + filePath + "': creating or truncating needs write access");
    }
    // O_CLOEXEC keeps a program started with exec from inheriting the descriptor, which would hold
    // the lock after this stream closes.
    int flags = O_CLOEXEC | (access == FileAccess::ReadWrite ? O_RDWR : O_RDONLY);
    switch (mode) {
        case FileMode::OpenExisting:
            break;
        case FileMode::CreateNew:
            // O_EXCL makes the open fail when the file already exists, in one step with creating
            // it.
            flags |= O_CREAT | O_EXCL;
            break;
        // Truncation waits for the lock: emptying the file before it would destroy another opener's data.
        case FileMode::Truncate:
        case FileMode::OpenOrCreate:
            flags |= O_CREAT;
            break;
    }
    int fileDescriptor;
    do {
        fileDescriptor = ::open(filePath.c_str(), flags, 0666);
    } while (fileDescriptor < 0 && errno == EINTR);
    if (fileDescriptor < 0) {
        throw StorageError(Describe("open", filePath, errno));
    }
    struct stat info {};
    // Opening a directory read-only succeeds on Linux, so it is turned away here.
    if (::fstat(fileDescriptor, &info) == 0 && S_ISDIR(info.st_mode)) {
        CloseQuietly(fileDescriptor);
        throw StorageError(Describe("open", filePath, EISDIR));
    }
    int locked;
    do {
        // LOCK_NB fails at once instead of waiting. flock is advisory: it keeps out openers that
        // also ask for the lock, including a second FileStream in this process.
        locked = ::flock(fileDescriptor, LOCK_EX | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        // Saved first because close may overwrite errno.
        const int error = errno;
        CloseQuietly(fileDescriptor);
        if (error == EWOULDBLOCK) {
            throw StorageError("cannot open file '" + filePath + "': it is in use by another opener (" +
                               std::strerror(error) + ")");
        }
        throw StorageError(Describe("lock", filePath, error));
    }
    if (mode == FileMode::Truncate && ::ftruncate(fileDescriptor, 0) != 0) {
        const int error = errno;
        CloseQuietly(fileDescriptor);
        throw StorageError(Describe("truncate", filePath, error));
    }
    // The members change only after each step has succeeded, so a failed Open leaves the stream
    // closed and reusable.
    fd = fileDescriptor;
    writable = access == FileAccess::ReadWrite;
    position = 0;
    path = filePath;
    if (mode != FileMode::OpenExisting) {
        PersistentStorage::Changed();
    }
}

void FileStream::Seek(int64_t offset) {
    RequireOpen("seek in");
    if (offset < 0) {
        throw StorageError("cannot seek in file '" + path + "': offset " + std::to_string(offset) +
                           " is before the start");
    }
    // An offset past the end is accepted: Read there returns 0, and Write leaves a gap that reads
    // as zeros.
    position = offset;
}

size_t FileStream::Read(uint8_t* data, size_t count) {
    RequireOpen("read");
    size_t done = 0;
    // pread may return less than asked before the end, so the loop goes on until `count` is
    // reached or it returns 0. If a later part fails, the position has already moved past the
    // parts that were read.
    while (done < count) {
        const ssize_t n = ::pread(fd, data + done, count - done, static_cast<off_t>(position));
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
        position += n;
    }
    return done;
}

void FileStream::Write(const uint8_t* data, size_t count) {
    RequireOpen("write");
    if (!writable) {
        // The same error the system gives for writing to a read-only descriptor.
        Fail("write", EBADF);
    }
    size_t done = 0;
    while (done < count) {
        const ssize_t n = ::pwrite(fd, data + done, count - done, static_cast<off_t>(position));
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            Fail("write", errno);
        }
        if (n == 0) {
            // Without this, a pwrite that makes no progress would loop forever.
            Fail("write", EIO);
        }
        done += static_cast<size_t>(n);
        position += n;
    }
    PersistentStorage::Changed();
}

// Write hands its bytes straight to the system and this class buffers nothing, so just the open
// check remains. Sync is the call that waits for the device.
void FileStream::Flush() {
    RequireOpen("flush");
}

void FileStream::Sync() {
    RequireOpen("sync");
    if (::fsync(fd) != 0) {
        Fail("sync", errno);
    }
}

int64_t FileStream::Length() const {
    RequireOpen("measure");
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        Fail("measure", errno);
    }
    return static_cast<int64_t>(info.st_size);
}

void FileStream::Close() {
    if (fd < 0) {
        return;
    }
    // Cleared before closing, so that if Fail throws below, the stream already counts as closed
    // and the destructor does not close the number again. The path stays for later error messages.
    const int fileDescriptor = std::exchange(fd, -1);
    position = 0;
    // The lock goes with the descriptor. A failing close can report a delayed write error (NFS), so it is
    // not swallowed.
    if (::close(fileDescriptor) != 0 && errno != EINTR) {
        Fail("close", errno);
    }
}

void FileStream::RequireOpen(const char* operation) const {
    if (fd < 0) {
        throw StorageError(std::string("cannot ") + operation + " file '" + path + "': the stream is closed");
    }
}

// Does not return, so callers such as Read rely on it to keep a negative count out of their sums.
void FileStream::Fail(const char* operation, int error) const {
    throw StorageError(Describe(operation, path, error));
}

}  // namespace platform
