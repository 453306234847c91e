/*
 * Writes cache files to a temporary folder and reads them back in three ways: as raw header bytes,
 * through the inspector and through SectorFileCache, which follows child offsets from the roots.
 * FlagsOf gives a sector's flags from its key alone, so the reading side can work out what the
 * writer was told to store. A second test covers replacing an existing file and the errors for a
 * missing folder and a negative level.
 */
#include "planet-tiles/bake/cache_file_writer.h"

#include "data/sector_file_cache.h"
#include "planet-tiles/bake/cache_file_inspector.h"
#include "platform/core/errors.h"
#include "platform/io/file_stream.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace planet {
namespace {

namespace fs = std::filesystem;

// Flags that differ from sector to sector, header-only ones among them.
SectorDataFlags FlagsOf(const SectorKey& k) {
    // On levels 0 to 2 the sum is at most 35 + 10 + 9 + 3 = 57, so no sum has all of the bits 4,
    // 8, 16 and 32, which take 60. Only side 0's root gives 0, and its replacement 61 supplies the
    // header-only record that the test expects.
    const int v = (k.side * 7 + k.lod * 5 + k.lodx * 3 + k.lody) % 64;
    return static_cast<SectorDataFlags>(v == 0 ? 61 : v);
}

class CacheFileWriterTest : public ::testing::Test {
protected:
    // Members are initialised in the order of declaration, so folder must stay ahead of dir and
    // path, which are made from it.
    test_support::TempFolder folder{"cache-file-writer"};
    const fs::path& dir = folder.Path();
    std::string path = folder / "Earth.cache";
};

// Every sector's record is found from the header down its parents' child slots, with its own flags and no
// data block; the inspector finds the file consistent.
TEST_F(CacheFileWriterTest, EveryRecordIsReachableWithItsFlags) {
    CacheFileWriter::Write(path, 10, 2, FlagsOf);
    EXPECT_EQ(fs::file_size(path),
              static_cast<uintmax_t>(SectorFileCache::HEADER_SIZE + SectorFileCache::RECORD_SIZE * 6 * 21));
    std::ifstream in(path, std::ios::binary);
    uint8_t head[8];
    in.read(reinterpret_cast<char*>(head), 8);
    EXPECT_EQ(std::vector<uint8_t>(head, head + 8), (std::vector<uint8_t>{2, 0, 0, 0, 10, 0, 0, 0}));

    {
        // The enclosing block closes this stream before the cache opens the same file.
        platform::FileStream file(path, platform::FileMode::OpenExisting, platform::FileAccess::Read);
        const CacheFileReport report = CacheFileInspector({true, true, true, true, true}).Inspect(file);
        EXPECT_TRUE(report.Consistent()) << report.message;
        EXPECT_EQ(report.maxLod, 10);
        // Levels 0 to 2 have 1 + 4 + 16 = 21 sectors a side, and 6 * 21 = 126.
        EXPECT_EQ(report.records, 126);
        EXPECT_EQ(report.recordsPerLevel, (std::vector<int64_t>{6, 24, 96}));
        EXPECT_EQ(report.dataBlocks, 0);
        EXPECT_GT(report.headerOnly, 0);
    }

    SectorFileCache cache;
    cache.OpenCache("", path, LayerBases{"r", "n", "s", "g", "c"}, -1);
    EXPECT_EQ(cache.maxLod, 10);
    for (int side = 0; side < 6; ++side) {
        for (int lod = 0; lod <= 2; ++lod) {
            for (int y = 0; y < (1 << lod); ++y) {
                for (int x = 0; x < (1 << lod); ++x) {
                    SectorFileItem item(4);
                    SectorFileCache::ReadRecord(cache.bstream, cache.childsfptr[static_cast<size_t>(side)],
                                                item);
                    for (int k = 1; k <= lod; ++k) {
                        const int bit = lod - k;
                        // The highest bit of x and y picks the child nearest the root. On level 2
                        // with x = 2 and y = 1, the path is child 1 + 0 = 1, then child 0 + 2 = 2.
                        const int child = ((x >> bit) & 1) + 2 * ((y >> bit) & 1);
                        SectorFileCache::ReadRecord(cache.bstream,
                                                    item.childsfptr[static_cast<size_t>(child)], item);
                    }
                    EXPECT_EQ(item.dataflags, FlagsOf({side, lod, x, y}))
                        << side << " " << lod << " " << x << " " << y;
                    EXPECT_EQ(item.datafptr, -1);
                    EXPECT_EQ(item.datafsize, 0);
                    if (lod == 2) {
                        EXPECT_EQ(item.childsfptr, (std::vector<int64_t>{-1, -1, -1, -1}));
                    }
                }
            }
        }
    }
    cache.CloseCache();
}

TEST_F(CacheFileWriterTest, ReplacesAnOldFileWholeAndLeavesNoTemporary) {
    // The temporary stream is destroyed at the end of the statement, so the old contents are on
    // disk before Write runs.
    std::ofstream(path) << "old contents";
    CacheFileWriter::Write(path, 8, 0, [](const SectorKey&) { return SectorDataFlags::Default; });
    EXPECT_EQ(fs::file_size(path), static_cast<uintmax_t>(56 + 6 * 45));
    EXPECT_FALSE(fs::exists(path + ".tmp"));
    EXPECT_THROW(CacheFileWriter::Write((dir / "missing" / "x.cache").string(), 8, 0,
                                        [](const SectorKey&) { return SectorDataFlags::Default; }),
                 platform::StorageError);
    EXPECT_THROW(
        CacheFileWriter::Write(path, 8, -1, [](const SectorKey&) { return SectorDataFlags::Default; }),
        std::invalid_argument);
}

}  // namespace
}  // namespace planet
