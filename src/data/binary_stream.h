#pragma once

#include "data/char_buffer.h"
#include "data/raw_value.h"
#include "platform/compat/bit.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
class ByteStream;
}

namespace planet {

enum class BinaryStreamMode : int32_t { Idle = 0, Reading = -1, Writing = 1 };

// How far a reading bracket may go: on through the stream by refills, or only over the preloaded bytes
// (a read past them raises "data mismatch", so a corrupt length cannot pull in what lies behind a record or
// block).
enum class ReadLimit { Stream, Preloaded };

// Buffered little-endian reader and writer over a seekable byte stream, used in brackets: a reading bracket
// (BeginReading at an offset with a preload, reads, EndReading) or a writing bracket (BeginWriting, writes
// into memory, EndWriting at an offset). Program errors throw platform::InternalError with fixed messages;
// failures of the stream itself pass through.
class BinaryStream {
public:
    // Declared limit of the buffer.
    static constexpr int32_t SizeLimit = 2147483647;
    static constexpr int32_t INITIAL_SIZE = 65544;

    BinaryStream();
    ~BinaryStream();
    BinaryStream(const BinaryStream&) = delete;
    BinaryStream& operator=(const BinaryStream&) = delete;

    // Binds a stream (null detaches); not owned. Raises "wrong mode" while a bracket is open.
    void Attach(platform::ByteStream* stream);

    void BeginReading(int64_t ptr, int32_t preloadBytes, ReadLimit limit = ReadLimit::Stream);
    void EndReading();
    void BeginWriting(int32_t reserveStartBytes);
    // Writes the bracket's bytes at `ptr` in one call; returns `ptr` plus the number of bytes written.
    int64_t EndWriting(int64_t ptr);
    // Drops an open bracket without touching the stream, so that the stream is usable again after a failure
    // inside a bracket.
    void Abandon();

    int64_t GetAvailable() const { return available; }
    BinaryStreamMode Mode() const { return mode; }
    int32_t Loaded() const { return loaded; }
    int32_t Size() const { return size; }
    int32_t Pos() const { return pos; }
    const uint8_t* Buffer() const { return buffer.get(); }

    uint8_t* ReallocBuffer(int32_t newSize, int32_t copyBytes);
    uint8_t* ReadingNextBlock();
    uint8_t* WritingNextBlock();

    bool ReadBool() { return ReadByte() != 0; }
    uint8_t ReadByte() { return ReadFixed<uint8_t>(); }
    int8_t ReadSByte() { return ReadFixed<int8_t>(); }
    char16_t ReadChar() { return ReadFixed<char16_t>(); }
    int16_t ReadShort() { return ReadFixed<int16_t>(); }
    uint16_t ReadUShort() { return ReadFixed<uint16_t>(); }
    int32_t ReadInt() { return ReadFixed<int32_t>(); }
    uint32_t ReadUInt() { return ReadFixed<uint32_t>(); }
    int64_t ReadLong() { return ReadFixed<int64_t>(); }
    uint64_t ReadULong() { return ReadFixed<uint64_t>(); }
    int64_t ReadPtr() { return ReadFixed<int64_t>(); }
    float ReadFloat() { return std::bit_cast<float>(ReadFixed<uint32_t>()); }
    double ReadDouble() { return std::bit_cast<double>(ReadFixed<uint64_t>()); }
    Decimal ReadDecimal();
    DateTime ReadDateTime() { return DateTime{ReadFixed<uint64_t>()}; }
    TimeSpan ReadTimeSpan() { return TimeSpan{ReadFixed<int64_t>()}; }
    uint32_t ReadPackedUInt();
    int32_t ReadPackedInt() { return static_cast<int32_t>(ReadPackedUInt()); }
    uint64_t ReadPackedULong();
    int64_t ReadPackedLong() { return static_cast<int64_t>(ReadPackedULong()); }
    int64_t ReadPackedPtr() { return ReadPackedLong(); }
    std::u16string ReadString();
    std::vector<uint8_t> ReadByteArray();
    // As ReadByteArray, into `out`, reusing its capacity.
    void ReadByteArray(std::vector<uint8_t>& out);

    void WriteBool(bool value) { WriteFixed<uint8_t>(value ? 1 : 0); }
    void WriteByte(uint8_t value) { WriteFixed<uint8_t>(value); }
    void WriteByte2(uint8_t value1, uint8_t value2) {
        WriteFixed<uint8_t>(value1);
        WriteFixed<uint8_t>(value2);
    }
    void WriteSByte(int8_t value) { WriteFixed<int8_t>(value); }
    void WriteChar(char16_t value) { WriteFixed<char16_t>(value); }
    void WriteShort(int16_t value) { WriteFixed<int16_t>(value); }
    void WriteUShort(uint16_t value) { WriteFixed<uint16_t>(value); }
    void WriteInt(int32_t value) { WriteFixed<int32_t>(value); }
    void WriteUInt(uint32_t value) { WriteFixed<uint32_t>(value); }
    void WriteLong(int64_t value) { WriteFixed<int64_t>(value); }
    void WriteULong(uint64_t value) { WriteFixed<uint64_t>(value); }
    void WritePtr(int64_t value) { WriteFixed<int64_t>(value); }
    void WriteFloat(float value) { WriteFixed<uint32_t>(std::bit_cast<uint32_t>(value)); }
    void WriteDouble(double value) { WriteFixed<uint64_t>(std::bit_cast<uint64_t>(value)); }
    void WriteDecimal(const Decimal& value);
    void WriteDateTime(DateTime value) { WriteFixed<uint64_t>(value.word); }
    void WriteTimeSpan(TimeSpan value) { WriteFixed<int64_t>(value.ticks); }
    void WritePackedUInt(uint32_t value);
    void WritePackedInt(int32_t value) { WritePackedUInt(static_cast<uint32_t>(value)); }
    void WritePackedULong(uint64_t value);
    void WritePackedLong(int64_t value) { WritePackedULong(static_cast<uint64_t>(value)); }
    void WritePackedPtr(int64_t value) { WritePackedLong(value); }
    void WriteString(std::u16string_view value);
    // A null string cannot be written: raises "null value not enabled".
    void WriteString(const std::u16string* value);
    void WriteByteArray(std::span<const uint8_t> value);
    // A null array is written as the empty one.
    void WriteByteArray(const std::vector<uint8_t>* value);

    // Overwrite bytes at index `at` of the buffer without moving the position (to fill reserved bytes).
    uint8_t* RewriteByte(int32_t at, uint8_t value);
    uint8_t* RewriteInt(int32_t at, int32_t value);
    uint8_t* RewriteLong(int32_t at, int64_t value);
    uint8_t* RewritePtr(int32_t at, int64_t value) { return RewriteLong(at, value); }

    // The tag itself is neither read nor written here.
    RawValue ReadRawValue(RawType type);
    void WriteRawValue(RawType type, const RawValue& value);
    static RawArray CreateRawArray(RawType type, int32_t length);

private:
    static_assert(std::endian::native == std::endian::little, "values are copied in host byte order");

    // Reads and writes compare the position with the loaded bytes or the capacity rather than trusting
    // `available` alone, so that a value operation outside its bracket's mode can never leave the buffer.
    template <typename T>
    T ReadFixed() {
        constexpr int32_t k = static_cast<int32_t>(sizeof(T));
        available -= k;
        if (pos + k > loaded) {
            ReadingNextBlock();
        }
        T value;
        std::memcpy(&value, buffer.get() + pos, sizeof(T));
        pos += k;
        return value;
    }

    template <typename T>
    void WriteFixed(T value) {
        constexpr int32_t k = static_cast<int32_t>(sizeof(T));
        available += k;
        if (pos + k > size) {
            WritingNextBlock();
        }
        std::memcpy(buffer.get() + pos, &value, sizeof(T));
        pos += k;
    }

    void Refill(int64_t shortfall);
    // Makes `count` bytes at `pos` readable and consumes them from `available`.
    void RequireRead(int64_t count);
    // Makes room for `count` bytes at `pos` and counts them in `available`.
    void RequireWrite(int64_t count);
    void Grow(int64_t minimum, int32_t copyBytes);
    [[noreturn]] void FailRestoring(const char* message);
    // Whether `count` bytes from `offset` lie inside the stream, asking the stream only when the length last
    // seen says no.
    bool WithinStream(int64_t offset, int64_t count);
    platform::ByteStream& AttachedStream() const;

    BinaryStreamMode mode = BinaryStreamMode::Idle;
    int32_t loaded = 0;
    int32_t available = 0;
    int32_t size = 0;
    std::unique_ptr<uint8_t[]> buffer;
    std::unique_ptr<CharBuffer> charBuffer;
    int32_t pos = 0;
    platform::ByteStream* stream = nullptr;
    ReadLimit readLimit = ReadLimit::Stream;
    int64_t knownLength = 0;  // the stream's length when last asked, or the end of the last write
};

}  // namespace planet
