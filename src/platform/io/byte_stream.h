#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// A seekable stream of bytes: what the binary reader and writer work over. Failures of the medium throw
// StorageError carrying the OS error text.
class ByteStream {
public:
    virtual ~ByteStream() = default;

    // Moves the position to `offset` from the start.
    virtual void Seek(int64_t offset) = 0;
    virtual int64_t Position() const = 0;
    // Reads up to `count` bytes at the position; returns how many were read (fewer only at the end).
    virtual size_t Read(uint8_t* data, size_t count) = 0;
    // Writes all `count` bytes at the position, extending the stream as needed.
    virtual void Write(const uint8_t* data, size_t count) = 0;
    virtual void Flush() = 0;
    virtual int64_t Length() const = 0;
};

}  // namespace platform
