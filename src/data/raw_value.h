#pragma once

#include <cstdint>
#include <variant>
#include <vector>

namespace planet {

// The one-byte tag of a raw value; the binary stream never stores it itself.
enum class RawType : uint8_t {
    Unknown = 0,
    Null = 1,
    DBNull = 2,
    Bool = 3,
    Byte = 4,
    SByte = 5,
    Char = 6,
    Short = 7,
    UShort = 8,
    Int = 9,
    UInt = 10,
    Long = 11,
    ULong = 12,
    Float = 13,
    Double = 14,
    Decimal = 15,
    DateTime = 16,
    TimeSpan = 17,
};

// The database-null marker, distinct from an empty value.
struct DBNull {
    bool operator==(const DBNull&) const = default;
};

// A 96-bit coefficient with sign and scale: (-1)^s * (hi*2^64 + mid*2^32 + lo) / 10^e, where s is bit 31 of
// `flags` and e its bits 16-23. The fields are in their stored order.
struct Decimal {
    static constexpr uint32_t SignMask = 0x80000000u;
    static constexpr uint32_t ScaleMask = 0x00FF0000u;

    uint32_t flags = 0;
    uint32_t hi = 0;
    uint32_t lo = 0;
    uint32_t mid = 0;

    bool IsNegative() const { return (flags & SignMask) != 0; }
    int Scale() const { return static_cast<int>((flags & ScaleMask) >> 16); }
    bool operator==(const Decimal&) const = default;
};

// Ticks of 100 ns since 0001-01-01 00:00:00 in bits 0-61, the kind in bits 62-63.
struct DateTime {
    static constexpr uint64_t TicksMask = 0x3FFFFFFFFFFFFFFFull;

    enum class Kind : uint8_t { Unspecified = 0, Utc = 1, Local = 2, LocalAmbiguousDst = 3 };

    uint64_t word = 0;

    static DateTime FromTicks(uint64_t ticks, Kind kind) {
        return DateTime{(ticks & TicksMask) | (static_cast<uint64_t>(kind) << 62)};
    }
    uint64_t Ticks() const { return word & TicksMask; }
    Kind GetKind() const { return static_cast<Kind>(word >> 62); }
    bool operator==(const DateTime&) const = default;
};

// A signed count of 100-ns ticks.
struct TimeSpan {
    int64_t ticks = 0;
    bool operator==(const TimeSpan&) const = default;
};

// A tagged value: nothing (Null), the database-null marker, or one value of a tag's type.
using RawValue =
    std::variant<std::monostate, DBNull, bool, uint8_t, int8_t, char16_t, int16_t, uint16_t, int32_t,
                 uint32_t, int64_t, uint64_t, float, double, Decimal, DateTime, TimeSpan>;

// An array of one tag's element type.
using RawArray =
    std::variant<std::vector<bool>, std::vector<uint8_t>, std::vector<int8_t>, std::vector<char16_t>,
                 std::vector<int16_t>, std::vector<uint16_t>, std::vector<int32_t>, std::vector<uint32_t>,
                 std::vector<int64_t>, std::vector<uint64_t>, std::vector<float>, std::vector<double>,
                 std::vector<Decimal>, std::vector<DateTime>, std::vector<TimeSpan>>;

}  // namespace planet
