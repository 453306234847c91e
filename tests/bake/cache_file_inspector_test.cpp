/*
 * Builds small cache files in memory, damages them in known ways and checks what the inspector
 * reports: the kind of problem, the byte offset it is pinned to, and the counts. GoodFile supplies
 * a sound file through CacheFileBuilder; a damage edits that builder before Build or patches the
 * finished bytes. InspectBytes runs the inspector on the result, and the expected offset is worked
 * out from the positions GoodFile kept. Other tests cover the sound file, a chain beyond the level
 * limit, a tree with no records and seeded random damage.
 */
#include "planet-tiles/bake/cache_file_inspector.h"

#include "data/cache_file_builder.h"
#include "platform/io/memory_stream.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <limits>
#include <string>
#include <vector>

namespace planet {
namespace {

using testing::Bytes;
using testing::CacheFileBuilder;
using testing::TestRecord;

// The order matters where a test switches one layer off: the first entry is colour and the last is
// clouds.
constexpr SectorLayerSet ALL_LAYERS = {true, true, true, true, true};
constexpr uint8_t SPC_LAND = 2;
constexpr uint8_t DIF = 4;
constexpr uint8_t NRM = 8;
constexpr uint8_t NIG = 16;
constexpr uint8_t CLD = 32;
// The value is 2 + 4 + 8 + 16 + 32 = 62. A record with these flags must not point to a block.
constexpr uint8_t HEADER_ONLY = SPC_LAND | DIF | NRM | NIG | CLD;

CacheFileReport InspectBytes(const Bytes& bytes, const SectorLayerSet& layers = ALL_LAYERS) {
    platform::MemoryStream stream(bytes);
    CacheFileInspector inspector(layers);
    return inspector.Inspect(stream);
}

// A sound file: two levels under every side, some uniform layers, two data blocks.
struct GoodFile {
    // The damages edit only the builder. The other members keep what the constructor gave them, so
    // an expected offset can still be computed after the damage.
    CacheFileBuilder builder;
    // Indexed by side, level and position within the level: offsets[3][0][0] is side 3's root,
    // offsets[0][1][0] the first child of side 0's root.
    std::vector<std::vector<std::vector<int64_t>>> offsets;
    int64_t blockA = 0;
    int64_t blockB = 0;
    int32_t sizeA = 0;
    int32_t sizeB = 0;

    GoodFile() {
        offsets = builder.AddFullTrees(2);
        // Side 0's first child: colour and normal uniform, three arrays stored.
        const Bytes a = testing::BlockBytes({Bytes{1, 2, 3}, Bytes{}, Bytes(200, 7)});
        blockA = builder.AddRaw(a);
        sizeA = static_cast<int32_t>(a.size());
        TestRecord ra = builder.GetRecord(offsets[0][1][0]);
        // A layer marked uniform has no array in the block, so five layers less these two leave
        // three arrays. The second one is empty, which makes a zero length part of a sound block.
        ra.flags = DIF | NRM;
        ra.datafptr = blockA;
        ra.datafsize = sizeA;
        builder.SetRecord(offsets[0][1][0], ra);
        // Side 3's root: all five arrays.
        const Bytes b = testing::BlockBytes({Bytes{1}, Bytes{2}, Bytes{3}, Bytes{4}, Bytes{5}});
        blockB = builder.AddRaw(b);
        sizeB = static_cast<int32_t>(b.size());
        // This root already links to its children, so it is read, changed in its two block fields
        // and written back; a fresh record would cut the children off.
        TestRecord rb = builder.GetRecord(offsets[3][0][0]);
        rb.datafptr = blockB;
        rb.datafsize = sizeB;
        builder.SetRecord(offsets[3][0][0], rb);
        // Two header-only leaves.
        for (int64_t at : {offsets[1][1][3], offsets[4][1][2]}) {
            TestRecord r = builder.GetRecord(at);
            r.flags = HEADER_ONLY;
            builder.SetRecord(at, r);
        }
    }
};

TEST(CacheFileInspector, SoundFileIsConsistentAndCounted) {
    GoodFile good;
    good.builder.maxLod = 15;
    const CacheFileReport report = InspectBytes(good.builder.Build());
    ASSERT_TRUE(report.Consistent()) << report.message;
    EXPECT_EQ(report.version, 2);
    EXPECT_EQ(report.maxLod, 15);
    for (size_t side = 0; side < 6; ++side) {
        EXPECT_EQ(report.roots[side], good.offsets[side][0][0]);
    }
    EXPECT_EQ(report.records, 30);
    EXPECT_EQ(report.recordsPerLevel, (std::vector<int64_t>{6, 24}));
    // Entry i counts the records with bit i set. The two header-only leaves give 2 to each of bits
    // 1 to 5, and side 0's child adds one to bits 2 and 3, which makes 0, 2, 3, 3, 2, 2.
    EXPECT_EQ(report.flagCounts, (std::array<int64_t, 6>{0, 2, 3, 3, 2, 2}));
    EXPECT_EQ(report.headerOnly, 2);
    EXPECT_EQ(report.dataBlocks, 2);
    EXPECT_EQ(report.dataBytes, good.sizeA + good.sizeB);
    EXPECT_EQ(report.fileLength, good.builder.End());
}

TEST(CacheFileInspector, BlocksParseOnlyWithTheirLayerSet) {
    GoodFile good;
    // Without clouds, the first block (side 0) has its clouds array left over.
    const CacheFileReport withoutClouds = InspectBytes(good.builder.Build(), {true, true, true, true, false});
    EXPECT_EQ(withoutClouds.problem, CacheFileProblem::BlockSizeMismatch) << withoutClouds.message;
    // Side 3's block has an array too many here as well, but a report holds a single problem and
    // side 0 comes first.
    EXPECT_EQ(withoutClouds.problemOffset, good.blockA);
    // Without colour, only the five-array block of side 3 is affected.
    const CacheFileReport withoutColour = InspectBytes(good.builder.Build(), {false, true, true, true, true});
    EXPECT_EQ(withoutColour.problem, CacheFileProblem::BlockSizeMismatch) << withoutColour.message;
    EXPECT_EQ(withoutColour.problemOffset, good.blockB);
}

struct Damage {
    const char* name;
    std::function<Bytes(GoodFile&)> damage;  // edits the sound file and returns its bytes
    CacheFileProblem problem;
    std::function<int64_t(const GoodFile&)> offset;  // where the problem must be reported
};

// The root offsets start after 8 bytes and take 8 bytes a side: side 2 is at 8 + 16 = 24, and side
// 5 runs from 48 to 56, the end of the header.
int64_t RootSlot(int side) {
    return 8 + 8 * side;
}
// A record is a flag byte, an 8-byte block offset at +1, a 4-byte block size at +9 and four 8-byte
// child offsets from +13. Child 3 is at +37, so the record ends at +45. The "+ 1" and "+ 9" in the
// damages below point to the two block fields.
int64_t ChildSlot(int64_t record, int i) {
    return record + 13 + 8 * i;
}

// The record is read whole and written back whole, so fields that the callback leaves alone keep
// their values.
template <typename F>
void EditRecord(GoodFile& g, int64_t record, F edit) {
    TestRecord r = g.builder.GetRecord(record);
    edit(r);
    g.builder.SetRecord(record, r);
}

void SetChild(GoodFile& g, int64_t record, int i, int64_t value) {
    EditRecord(g, record, [&](TestRecord& r) { r.children[static_cast<size_t>(i)] = value; });
}

TEST(CacheFileInspector, EveryDamageIsFoundWhereItIs) {
    using P = CacheFileProblem;
    // An offset out of range is reported at the slot or field that holds it, while a block whose
    // contents are wrong is reported at its own start.
    const std::vector<Damage> damages = {
        {"garbage", [](GoodFile& g) { return Bytes(static_cast<size_t>(g.builder.End()), 0xAB); },
         P::WrongVersion, [](const GoodFile&) { return 0; }},
        {"shorter than the header",
         [](GoodFile& g) {
             Bytes b = g.builder.Build();
             // Thirty bytes end inside the root table, short of the 56-byte header.
             b.resize(30);
             return b;
         },
         P::FileTooShort, [](const GoodFile&) { return 0; }},
        {"empty", [](GoodFile&) { return Bytes{}; }, P::FileTooShort, [](const GoodFile&) { return 0; }},
        {"version 1",
         [](GoodFile& g) {
             g.builder.version = 1;
             return g.builder.Build();
         },
         P::WrongVersion, [](const GoodFile&) { return 0; }},
        {"truncated inside the last block",
         [](GoodFile& g) {
             Bytes b = g.builder.Build();
             b.resize(b.size() - 10);
             return b;
         },
         P::BlockOutsideFile, [](const GoodFile& g) { return g.offsets[3][0][0] + 1; }},
        {"root past the end",
         [](GoodFile& g) {
             g.builder.roots[2] = 1 << 20;
             return g.builder.Build();
         },
         P::RecordOutsideFile, [](const GoodFile&) { return RootSlot(2); }},
        {"negative root",
         [](GoodFile& g) {
             g.builder.roots[1] = -5;
             return g.builder.Build();
         },
         P::RecordOutsideFile, [](const GoodFile&) { return RootSlot(1); }},
        {"absurd child",
         [](GoodFile& g) {
             // Adding the 45 bytes of a record to this value would overflow a signed 64-bit
             // integer, so the bounds check cannot rest on that sum.
             SetChild(g, g.offsets[0][0][0], 3, std::numeric_limits<int64_t>::max());
             return g.builder.Build();
         },
         P::RecordOutsideFile, [](const GoodFile& g) { return ChildSlot(g.offsets[0][0][0], 3); }},
        {"child cut by the end",
         [](GoodFile& g) {
             // A record needs 45 bytes and only 44 are left from here, so it misses by a single
             // byte.
             SetChild(g, g.offsets[0][0][0], 1, g.builder.End() - 44);
             return g.builder.Build();
         },
         P::RecordOutsideFile, [](const GoodFile& g) { return ChildSlot(g.offsets[0][0][0], 1); }},
        {"cycle",
         [](GoodFile& g) {
             // The leaf's child is its own root. Coming back to a record further up the same path
             // is a cycle; meeting one from another branch is RecordReachedTwice, as in the shared
             // child case.
             SetChild(g, g.offsets[2][1][3], 0, g.offsets[2][0][0]);
             return g.builder.Build();
         },
         P::RecordCycle, [](const GoodFile& g) { return ChildSlot(g.offsets[2][1][3], 0); }},
        {"self loop",
         [](GoodFile& g) {
             SetChild(g, g.offsets[4][1][1], 2, g.offsets[4][1][1]);
             return g.builder.Build();
         },
         P::RecordCycle, [](const GoodFile& g) { return ChildSlot(g.offsets[4][1][1], 2); }},
        {"shared child",
         [](GoodFile& g) {
             // Child 0 of this root already leads there, so the later slot, number 3, is the one
             // reported.
             SetChild(g, g.offsets[1][0][0], 3, g.offsets[1][1][0]);
             return g.builder.Build();
         },
         P::RecordReachedTwice, [](const GoodFile& g) { return ChildSlot(g.offsets[1][0][0], 3); }},
        {"two roots on one record",
         [](GoodFile& g) {
             g.builder.roots[5] = g.offsets[0][0][0];
             return g.builder.Build();
         },
         P::RecordReachedTwice, [](const GoodFile&) { return RootSlot(5); }},
        {"record inside the header",
         [](GoodFile& g) {
             // Bytes 8 to 53 are within the file, so the range check passes; they lie in the
             // 56-byte header, which makes this an overlap.
             SetChild(g, g.offsets[5][1][3], 0, 8);
             return g.builder.Build();
         },
         P::Overlap, [](const GoodFile& g) { return ChildSlot(g.offsets[5][1][3], 0); }},
        {"block past the end",
         [](GoodFile& g) {
             const int64_t end = g.builder.End();
             EditRecord(g, g.offsets[5][1][0], [&](TestRecord& r) { r.datafptr = end, r.datafsize = 4; });
             return g.builder.Build();
         },
         P::BlockOutsideFile, [](const GoodFile& g) { return g.offsets[5][1][0] + 1; }},
        {"negative block size",
         [](GoodFile& g) {
             EditRecord(g, g.offsets[0][1][0], [](TestRecord& r) { r.datafsize = -3; });
             return g.builder.Build();
         },
         P::BlockOutsideFile, [](const GoodFile& g) { return g.offsets[0][1][0] + 1; }},
        {"negative block offset",
         [](GoodFile& g) {
             // An offset of -1 means that there is no block, so -2 is used to get one that is out
             // of range rather than absent.
             EditRecord(g, g.offsets[0][1][0], [](TestRecord& r) { r.datafptr = -2; });
             return g.builder.Build();
         },
         P::BlockOutsideFile, [](const GoodFile& g) { return g.offsets[0][1][0] + 1; }},
        {"block inside the header",
         [](GoodFile& g) {
             EditRecord(g, g.offsets[0][1][0], [](TestRecord& r) { r.datafptr = 4; });
             return g.builder.Build();
         },
         P::Overlap, [](const GoodFile& g) { return g.offsets[0][1][0] + 1; }},
        {"size without a block",
         [](GoodFile& g) {
             EditRecord(g, g.offsets[2][1][1], [](TestRecord& r) { r.datafsize = 10; });
             return g.builder.Build();
         },
         P::SizeWithoutBlock, [](const GoodFile& g) { return g.offsets[2][1][1] + 9; }},
        {"header-only with a block",
         [](GoodFile& g) {
             EditRecord(g, g.offsets[0][1][0], [](TestRecord& r) { r.flags = HEADER_ONLY; });
             return g.builder.Build();
         },
         P::HeaderOnlyWithBlock, [](const GoodFile& g) { return g.offsets[0][1][0] + 1; }},
        {"block too short for its arrays",
         [](GoodFile& g) {
             // Offset and size are still in range. The problem shows only when the last array
             // turns out to be one byte short.
             EditRecord(g, g.offsets[0][1][0], [](TestRecord& r) { r.datafsize -= 1; });
             return g.builder.Build();
         },
         P::BlockUnparsable, [](const GoodFile& g) { return g.blockA; }},
        {"block starting one byte early",
         [](GoodFile& g) {
             // The start moves back by one and the size grows by one, so the block ends where it
             // did, but its lengths are read out of step.
             EditRecord(g, g.offsets[3][0][0], [](TestRecord& r) { r.datafptr -= 1, r.datafsize += 1; });
             return g.builder.Build();
         },
         P::BlockUnparsable, [](const GoodFile& g) { return g.blockB - 1; }},
        {"trailing bytes in a block",
         [](GoodFile& g) {
             // The three arrays still parse, and two bytes are left after them.
             EditRecord(g, g.offsets[0][1][0], [](TestRecord& r) { r.datafsize += 2; });
             return g.builder.Build();
         },
         P::BlockSizeMismatch, [](const GoodFile& g) { return g.blockA; }},
        {"huge packed length",
         [](GoodFile& g) {
             Bytes b = g.builder.Build();
             const Bytes huge = {0xFF, 0xFF, 0xFF, 0xFF, 0x07};
             // Offsets are positions in the file, so blockA indexes the built bytes directly. The
             // records stay intact and only the block's contents are wrong.
             std::copy(huge.begin(), huge.end(), b.begin() + g.blockA);
             return b;
         },
         P::BlockUnparsable, [](const GoodFile& g) { return g.blockA; }},
        {"overlong packed length",
         [](GoodFile& g) {
             Bytes b = g.builder.Build();
             std::fill_n(b.begin() + g.blockB, 5, 0xFF);
             return b;
         },
         P::BlockUnparsable, [](const GoodFile& g) { return g.blockB; }},
        {"record inside a data block",
         [](GoodFile& g) {
             // A sound leaf written into the payload of block A's last array.
             const Bytes leaf = testing::RecordBytes(TestRecord{});
             // The last array has 200 bytes, so a 45-byte leaf fits inside it without touching any
             // array length. The block still parses.
             std::copy(leaf.begin(), leaf.end(), g.builder.bytes.begin() + g.blockA + 20);
             // Here the overlap is reported at the start of the inner record, not at the child
             // slot as for a record inside the header.
             SetChild(g, g.offsets[5][1][3], 0, g.blockA + 20);
             return g.builder.Build();
         },
         P::Overlap, [](const GoodFile& g) { return g.blockA + 20; }},
        {"two records on one block",
         [](GoodFile& g) {
             const int32_t size = g.sizeA;
             const int64_t at = g.blockA;
             // Flags and size are those that fit block A, so this record's view of the block
             // parses as well. Sharing the bytes is the only problem.
             EditRecord(g, g.offsets[4][0][0], [&](TestRecord& r) {
                 r.flags = DIF | NRM;
                 r.datafptr = at;
                 r.datafsize = size;
             });
             return g.builder.Build();
         },
         P::Overlap, [](const GoodFile& g) { return g.blockA; }},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.name);
        // The damages change the file they are given, so each case starts from a new one.
        GoodFile good;
        const Bytes damaged = d.damage(good);
        const CacheFileReport report = InspectBytes(damaged);
        EXPECT_EQ(report.problem, d.problem) << report.message;
        EXPECT_EQ(report.problemOffset, d.offset(good)) << report.message;
        EXPECT_FALSE(report.message.empty());
    }
}

TEST(CacheFileInspector, DeepChainStopsAtTheLevelLimit) {
    CacheFileBuilder builder;
    // Each record's first child is the next one: a single chain of 40 levels.
    std::vector<int64_t> chain;
    // The records are added before they are linked, because a link needs the offset of the next
    // record.
    for (int i = 0; i < 40; ++i) {
        chain.push_back(builder.AddRecord(TestRecord{}));
    }
    // The last record is left without a child, which ends the chain.
    for (size_t i = 0; i + 1 < chain.size(); ++i) {
        TestRecord r;
        r.children[0] = chain[i + 1];
        builder.SetRecord(chain[i], r);
    }
    builder.roots[0] = chain[0];
    const CacheFileReport report = InspectBytes(builder.Build());
    EXPECT_EQ(report.problem, CacheFileProblem::TreeTooDeep) << report.message;
    // The record at index MAX_LEVELS - 1 is on the last level allowed. It is still counted, and
    // its child slot is where the descent stops.
    EXPECT_EQ(report.problemOffset, ChildSlot(chain[CacheFileInspector::MAX_LEVELS - 1], 0));
    EXPECT_EQ(report.records, CacheFileInspector::MAX_LEVELS);
}

TEST(CacheFileInspector, EmptyTreeIsConsistent) {
    CacheFileBuilder builder;
    const CacheFileReport report = InspectBytes(builder.Build());
    EXPECT_TRUE(report.Consistent()) << report.message;
    EXPECT_EQ(report.records, 0);
}

TEST(CacheFileInspector, RandomDamageIsReportedNeverFatal) {
    GoodFile good;
    const Bytes sound = good.builder.Build();
    std::mt19937 random(12345);
    int found = 0;
    for (int round = 0; round < 3000; ++round) {
        Bytes damaged = sound;
        // Edits add up: a later one works on bytes, and a length, that an earlier one may have
        // changed.
        const int edits = 1 + static_cast<int>(random() % 4);
        for (int e = 0; e < edits; ++e) {
            const size_t at = random() % damaged.size();
            switch (random() % 3) {
                case 0:
                    damaged[at] = static_cast<uint8_t>(random());
                    break;
                case 1:
                    damaged[at] ^= static_cast<uint8_t>(1u << (random() % 8));
                    break;
                default:
                    // The position is below the current size, so this never lengthens the file.
                    // The floor of one byte keeps the remainder by damaged.size() in the next edit
                    // from dividing by zero.
                    damaged.resize(std::max<size_t>(at, 1));
                    break;
            }
        }
        const CacheFileReport report = InspectBytes(damaged);
        if (!report.Consistent()) {
            ++found;
            EXPECT_FALSE(report.message.empty());
            EXPECT_GE(report.problemOffset, 0);
            EXPECT_LE(report.problemOffset, static_cast<int64_t>(damaged.size()));
        }
    }
    // Most damage lands in records and blocks; some lands in payload bytes and is rightly not a problem.
    EXPECT_GT(found, 2000);
}

}  // namespace
}  // namespace planet
