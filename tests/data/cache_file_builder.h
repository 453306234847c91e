/*
 * Assembles a cache file image in memory. One byte vector grows from a reserved header; records
 * and raw blocks are appended behind it and known by the offset at which they start. Those offsets
 * go into the children or datafptr of other records, so a tree takes two passes: append the
 * records, then read, link and overwrite them. Version, level count and roots wait in plain fields
 * until Build writes them into a copy.
 */
#pragma once

// Builds cache files byte by byte, independently of the code under test: a 56-byte header, 45-byte records
// and data blocks of length-prefixed arrays.

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

namespace planet::testing {

using Bytes = std::vector<uint8_t>;

// Least significant byte first, whatever the host's byte order: PutLE(out, 0x0102, 4) appends 02
// 01 00 00. At most 8 bytes, as a 64-bit value cannot be shifted by 64 or more.
inline void PutLE(Bytes& out, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
}

// Overwrites in place and never grows the vector, so at + bytes must not exceed its size.
inline void PutLEAt(Bytes& out, size_t at, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
    }
}

// Seven bits per byte, low group first, the top bit set on every byte but the last: 300 becomes AC
// 02. Values below 0x80, zero included, take one byte.
inline Bytes Packed(uint32_t value) {
    Bytes out;
    while (value >= 0x80) {
        out.push_back(static_cast<uint8_t>((value & 0x7F) | 0x80));
        value >>= 7;
    }
    out.push_back(static_cast<uint8_t>(value));
    return out;
}

// Takes 1 + 8 + 4 + 4 * 8 = 45 bytes in the file. An offset of -1 stands for no data block or no
// child.
struct TestRecord {
    uint8_t flags = 0;
    int64_t datafptr = -1;
    int32_t datafsize = 0;
    std::array<int64_t, 4> children{-1, -1, -1, -1};
};

inline Bytes RecordBytes(const TestRecord& r) {
    Bytes out;
    out.push_back(r.flags);
    PutLE(out, static_cast<uint64_t>(r.datafptr), 8);
    PutLE(out, static_cast<uint32_t>(r.datafsize), 4);
    for (int64_t c : r.children) {
        PutLE(out, static_cast<uint64_t>(c), 8);
    }
    return out;
}

// Length-prefixed arrays, back to back.
inline Bytes BlockBytes(const std::vector<Bytes>& arrays) {
    Bytes out;
    for (const Bytes& a : arrays) {
        const Bytes length = Packed(static_cast<uint32_t>(a.size()));
        out.insert(out.end(), length.begin(), length.end());
        out.insert(out.end(), a.begin(), a.end());
    }
    return out;
}

class CacheFileBuilder {
public:
    int32_t version = 2;
    int32_t maxLod = 14;
    std::array<int64_t, 6> roots{-1, -1, -1, -1, -1, -1};

    // The header needs 4 bytes for the version, 4 for the level count and 6 * 8 for the roots.
    CacheFileBuilder() : bytes(56, 0) {}

    int64_t End() const { return static_cast<int64_t>(bytes.size()); }

    int64_t AddRecord(const TestRecord& r) {
        const int64_t at = End();
        const Bytes b = RecordBytes(r);
        bytes.insert(bytes.end(), b.begin(), b.end());
        return at;
    }

    // The record keeps its size, so offsets handed out earlier stay valid. The offset must be one
    // that AddRecord returned.
    void SetRecord(int64_t at, const TestRecord& r) {
        const Bytes b = RecordBytes(r);
        std::memcpy(bytes.data() + at, b.data(), b.size());
    }

    // Inverse of RecordBytes: the offsets 0, 1, 9 and 13 + 8 * i follow the order written there.
    TestRecord GetRecord(int64_t at) const {
        TestRecord r;
        auto le = [&](size_t off, int n) {
            uint64_t v = 0;
            for (int i = 0; i < n; ++i) {
                // Widened before the shift, because a byte promoted to int cannot be shifted by 32
                // or more.
                v |= static_cast<uint64_t>(bytes[static_cast<size_t>(at) + off + static_cast<size_t>(i)])
                     << (8 * i);
            }
            return v;
        };
        r.flags = bytes[static_cast<size_t>(at)];
        r.datafptr = static_cast<int64_t>(le(1, 8));
        r.datafsize = static_cast<int32_t>(static_cast<uint32_t>(le(9, 4)));
        for (size_t i = 0; i < 4; ++i) {
            r.children[i] = static_cast<int64_t>(le(13 + 8 * i, 8));
        }
        return r;
    }

    // Appends raw bytes (a data block) and returns their offset.
    int64_t AddRaw(const Bytes& b) {
        const int64_t at = End();
        bytes.insert(bytes.end(), b.begin(), b.end());
        return at;
    }

    // A full quad-tree of `levels` levels under each of the six sides, records in breadth-first order.
    // Returns the record offsets per side and level, row-major by (y, x).
    std::vector<std::vector<std::vector<int64_t>>> AddFullTrees(int levels, uint8_t flags = 0) {
        std::vector<std::vector<std::vector<int64_t>>> offsets(6);
        for (int side = 0; side < 6; ++side) {
            offsets[side].resize(static_cast<size_t>(levels));
            for (int lod = 0; lod < levels; ++lod) {
                // Two levels give 1 + 4 records per side, 30 in all.
                const int n = 1 << lod;
                for (int i = 0; i < n * n; ++i) {
                    TestRecord r;
                    r.flags = flags;
                    offsets[side][static_cast<size_t>(lod)].push_back(AddRecord(r));
                }
            }
            // Needs at least one level; with none there is no root to take.
            roots[static_cast<size_t>(side)] = offsets[side][0][0];
            // Linking waits until the whole side is appended, since a parent precedes its
            // children. The last level keeps -1 in its child slots.
            for (int lod = 0; lod + 1 < levels; ++lod) {
                const int n = 1 << lod;
                for (int y = 0; y < n; ++y) {
                    for (int x = 0; x < n; ++x) {
                        const int64_t at =
                            offsets[side][static_cast<size_t>(lod)][static_cast<size_t>(y * n + x)];
                        TestRecord r = GetRecord(at);
                        const auto& below = offsets[side][static_cast<size_t>(lod + 1)];
                        // Row 2 * y of the level below starts at 2 * y * m. For n = 2, x = 1, y =
                        // 0 the children are entries 2, 3, 6 and 7.
                        const int m = 2 * n;
                        r.children = {below[static_cast<size_t>(2 * y * m + 2 * x)],
                                      below[static_cast<size_t>(2 * y * m + 2 * x + 1)],
                                      below[static_cast<size_t>((2 * y + 1) * m + 2 * x)],
                                      below[static_cast<size_t>((2 * y + 1) * m + 2 * x + 1)]};
                        SetRecord(at, r);
                    }
                }
            }
        }
        return offsets;
    }

    // Works on a copy, so a test can change fields or records and build again.
    Bytes Build() const {
        Bytes out = bytes;
        PutLEAt(out, 0, static_cast<uint32_t>(version), 4);
        PutLEAt(out, 4, static_cast<uint32_t>(maxLod), 4);
        for (size_t i = 0; i < 6; ++i) {
            PutLEAt(out, 8 + 8 * i, static_cast<uint64_t>(roots[i]), 8);
        }
        return out;
    }

    // The header part stays zero here; only the result of Build carries it.
    Bytes bytes;
};

}  // namespace planet::testing
