#pragma once

#include "platform/io/byte_stream.h"

#include <vector>

namespace platform {

// A ByteStream over a growable byte vector.
class MemoryStream : public ByteStream {
public:
    MemoryStream() = default;
    explicit MemoryStream(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}

    void Seek(int64_t offset) override;
    int64_t Position() const override { return position_; }
    size_t Read(uint8_t* data, size_t count) override;
    void Write(const uint8_t* data, size_t count) override;
    void Flush() override {}
    int64_t Length() const override { return static_cast<int64_t>(bytes_.size()); }

    const std::vector<uint8_t>& Bytes() const { return bytes_; }
    std::vector<uint8_t>& Bytes() { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
    int64_t position_ = 0;
};

}  // namespace platform
