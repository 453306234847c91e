/*
 * Checks that a seed file built from a headers-only cache keeps the whole record tree but attaches
 * tile data only to its upper levels. Flags and tile bytes are both computed from the sector key,
 * so the headers file, the tile callback and the final read-back can be compared without storing
 * expected data. The first test writes the headers, derives the seed from them, inspects its
 * structure, then reopens it as a cache and walks to each sector. The second covers a headers file
 * that does not exist.
 */
#include "planet-tiles/bake/seed_file_writer.h"

#include "data/sector_file_cache.h"
#include "planet-tiles/bake/cache_file_inspector.h"
#include "planet-tiles/bake/cache_file_writer.h"
#include "platform/core/errors.h"
#include "platform/io/file_stream.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <tuple>

namespace planet {
namespace {

namespace fs = std::filesystem;

// Flags that differ from sector to sector: some header-only, some with a few uniform layers.
SectorDataFlags FlagsOf(const SectorKey& k) {
    // Sector (0, 0, 0, 0) gives 0 and is mapped to 61, so no sector ends up with empty flags; side
    // 1, lod 1, x 1, y 0 gives 7 + 5 + 3 = 15.
    const int v = (k.side * 7 + k.lod * 5 + k.lodx * 3 + k.lody) % 64;
    return static_cast<SectorDataFlags>(v == 0 ? 61 : v);
}

// Bytes that name the sector and the layer.
std::vector<uint8_t> TileBytes(const SectorKey& k, int32_t layer) {
    // The layer suffix makes two layers of one sector differ, so swapped tiles fail the comparison
    // as surely as tiles of the wrong sector.
    const std::string text =
        SectorFileCache::BuildName(k.side, k.lod, k.lodx, k.lody) + "/" + std::to_string(layer);
    return {text.begin(), text.end()};
}

// The record of `key`, walked down from the header.
SectorFileItem RecordOf(SectorFileCache& cache, const SectorKey& key) {
    SectorFileItem item(4);
    int64_t at = cache.childsfptr[static_cast<size_t>(key.side)];
    SectorFileCache::ReadRecord(cache.bstream, at, item);
    // Each step down takes the next lower bit of x and y, highest first. For lod 2, x 1, y 2 the
    // path is child 2 (bits 0 and 1), then child 1 (bits 1 and 0).
    for (int k = 1; k <= key.lod; ++k) {
        const int bit = key.lod - k;
        const int child = ((key.lodx >> bit) & 1) + 2 * ((key.lody >> bit) & 1);
        at = item.childsfptr[static_cast<size_t>(child)];
        SectorFileCache::ReadRecord(cache.bstream, at, item);
    }
    item.fptr = at;
    return item;
}

TEST(SeedFileWriter, TopLevelsCarryTheirPresentLayersAndDeeperOnesStayHeaders) {
    test_support::TempFolder folder{"seed-file-writer"};
    const std::string headers = folder / "Earth.cache";
    const std::string seed = folder / "Earth.seed.cache";
    CacheFileWriter::Write(headers, 11, 3, FlagsOf);
    // The Moon's two layers: the colour and the relief.
    const SectorLayerSet layers{true, true, false, false, false};

    std::set<std::tuple<int, int, int, int>> asked;
    // The argument 1 is the deepest level that gets data, while the headers reach level 3. The
    // callback fills just the layers marked present.
    const SeedSummary summary = SeedFileWriter::Write(
        headers, seed, layers, 1, [&](const SectorKey& k, const SectorLayerSet& present, SectorData& data) {
            asked.insert({k.side, k.lod, k.lodx, k.lody});
            for (int32_t layer = 0; layer < SECTOR_LAYER_COUNT; ++layer) {
                if (present[static_cast<size_t>(layer)]) {
                    data[static_cast<size_t>(layer)] = TileBytes(k, layer);
                }
            }
        });
    EXPECT_FALSE(fs::exists(seed + ".tmp"));
    EXPECT_EQ(summary.bytes, static_cast<int64_t>(fs::file_size(seed)));
    // The set drops repeats, so a sector both requested and counted twice would break this
    // equality.
    EXPECT_EQ(summary.sectors, static_cast<int64_t>(asked.size()));
    {
        platform::FileStream file(seed, platform::FileMode::OpenExisting, platform::FileAccess::Read);
        const CacheFileReport report = CacheFileInspector(layers).Inspect(file);
        EXPECT_TRUE(report.Consistent()) << report.message;
        // Levels 0 to 3 on six sides make 510 records: those below the data cut must still be
        // there.
        EXPECT_EQ(report.records, 6 * (1 + 4 + 16 + 64));
        EXPECT_EQ(report.dataBlocks, summary.sectors);
    }

    SectorFileCache cache;
    cache.OpenCache("", seed, LayerBases{"r", "n", "", "", ""}, -1);
    EXPECT_EQ(cache.maxLod, 11);
    int blocks = 0;
    for (int side = 0; side < 6; ++side) {
        for (int lod = 0; lod <= 3; ++lod) {
            for (int y = 0; y < (1 << lod); ++y) {
                for (int x = 0; x < (1 << lod); ++x) {
                    const SectorKey key{side, lod, x, y};
                    SCOPED_TRACE(SectorFileCache::BuildName(side, lod, x, y));
                    SectorFileItem item = RecordOf(cache, key);
                    EXPECT_EQ(item.dataflags, FlagsOf(key));
                    // Only layers 0 and 1 are in the layer set, so a sector whose flags rule out
                    // both gets no block even at the top levels.
                    const bool present =
                        IsLayerPresent(0, true, item.dataflags) || IsLayerPresent(1, true, item.dataflags);
                    const bool carried = lod <= 1 && present;
                    EXPECT_EQ(asked.count({side, lod, x, y}), carried ? 1u : 0u);
                    if (!carried) {
                        // An offset of -1 marks a record without a data block.
                        EXPECT_EQ(item.datafptr, -1);
                        continue;
                    }
                    ++blocks;
                    ASSERT_GE(item.datafptr, 0);
                    SectorData data;
                    SectorFileCache::ReadBlock(cache.bstream, item.datafptr, item.datafsize, item.dataflags,
                                               layers, data);
                    for (int32_t layer = 0; layer < SECTOR_LAYER_COUNT; ++layer) {
                        if (IsLayerPresent(layer, layers[static_cast<size_t>(layer)], item.dataflags)) {
                            ASSERT_TRUE(data[static_cast<size_t>(layer)].has_value()) << layer;
                            EXPECT_EQ(*data[static_cast<size_t>(layer)], TileBytes(key, layer)) << layer;
                        } else {
                            EXPECT_FALSE(data[static_cast<size_t>(layer)].has_value()) << layer;
                        }
                    }
                }
            }
        }
    }
    // Levels 0 and 1 hold 30 sectors; this guards against flags that leave the block checks above
    // almost nothing to compare.
    EXPECT_GT(blocks, 10);
    EXPECT_EQ(blocks, summary.sectors);
    cache.CloseCache();
}

TEST(SeedFileWriter, AMissingHeadersFileIsAStorageErrorAndLeavesNoFile) {
    test_support::TempFolder folder{"seed-file-writer"};
    const std::string seed = folder / "Earth.seed.cache";
    EXPECT_THROW(SeedFileWriter::Write(folder / "none.cache", seed, {true, true, true, true, true}, 2,
                                       [](const SectorKey&, const SectorLayerSet&, SectorData&) {}),
                 platform::StorageError);
    // A failed write must leave neither the finished name nor the temporary one behind.
    EXPECT_FALSE(fs::exists(seed));
    EXPECT_FALSE(fs::exists(seed + ".tmp"));
}

}  // namespace
}  // namespace planet
