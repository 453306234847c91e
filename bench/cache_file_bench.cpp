// Reading a sector cache file: records through the cache (one 45-byte positioned read each) and data blocks
// (one positioned read of the whole block, then the arrays copied out), each against a raw positioned read
// of the same bytes. After the runs the block and record ratios (cache / raw throughput) are printed.

#include "data/sector_file_cache.h"
#include "platform/io/file_stream.h"
#include "platform/io/files.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

using planet::SectorFileCache;
using planet::SectorFileItem;

constexpr int LEVELS = 5;        // 6 * 341 records
// Must stay below LEVELS, because the constructor uses it as an index into the per-level offset
// lists. Level 4 has 16 x 16 = 256 sectors on a side.
constexpr int BLOCK_LEVEL = 4;   // every sector of side 0 at this level gets a block: 256 blocks
constexpr int LAYER_MIN = 8000;  // bytes per layer array, a typical small JPEG tile
// Exclusive: the length is LAYER_MIN plus a remainder below 16000, so arrays run from 8000 to
// 23999 bytes.
constexpr int LAYER_MAX = 24000;

// Appends the low bytes of value, least significant first. A -1 cast to uint64_t therefore becomes
// eight 0xFF bytes. The count must not exceed 8, or the shift would reach the width of the type.
void PutLE(std::vector<uint8_t>& out, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
}

// Overwrites bytes that already exist and does not grow the vector, so the whole range from at
// must have been appended before.
void PutLEAt(std::vector<uint8_t>& out, size_t at, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
    }
}

// A complete six-side tree with data blocks behind it, written once to a temporary file.
struct BenchFile {
    std::string dir;
    std::string path;
    // Record offsets in file order: side by side, level by level, row by row. Both record
    // benchmarks walk this same list, so their access patterns match.
    std::vector<int64_t> records;
    struct Block {
        // Offset of the 45-byte record that points at this block, not of the block itself; the
        // cache benchmark starts here and the raw one starts at ptr.
        int64_t record;
        int64_t ptr;
        int32_t size;
    };
    std::vector<Block> blocks;
    // Sum of all block sizes, the byte count that both block benchmarks report for one iteration.
    int64_t blockBytes = 0;

    // Assembles the whole file in memory, because records are written before the offsets of their
    // children and blocks are known. Those fields get placeholders first and are patched in place
    // later; the file is written to disk once, at the end.
    BenchFile() {
        // The process id in the name keeps benchmark processes running at the same time out of
        // each other's directory.
        dir = (std::filesystem::temp_directory_path() / ("cache_file_bench_" + std::to_string(::getpid())))
                  .string();
        std::filesystem::create_directories(dir);
        path = dir + "/bench.cache";

        // The header takes 56 bytes: two 4-byte values, then six 8-byte root offsets. Reserving it
        // first makes every later bytes.size() a true file offset.
        std::vector<uint8_t> bytes(56, 0);
        PutLEAt(bytes, 0, 2, 4);
        PutLEAt(bytes, 4, LEVELS + 8, 4);
        // Records level by level; children are filled in once their offsets are known.
        std::vector<std::vector<std::vector<int64_t>>> at(6, std::vector<std::vector<int64_t>>(LEVELS));
        for (int side = 0; side < 6; ++side) {
            for (int lod = 0; lod < LEVELS; ++lod) {
                for (int i = 0; i < (1 << lod) * (1 << lod); ++i) {
                    // Taken before anything of the record is appended, so it is the record's first
                    // byte.
                    const int64_t offset = static_cast<int64_t>(bytes.size());
                    at[static_cast<size_t>(side)][static_cast<size_t>(lod)].push_back(offset);
                    records.push_back(offset);
                    // Record layout: one byte at 0, the block offset at 1 (8 bytes), the block
                    // size at 9 (4 bytes) and four child offsets from 13 (8 bytes each), 45 bytes
                    // in total. The patches below rely on these positions.
                    bytes.push_back(0);
                    PutLE(bytes, static_cast<uint64_t>(-1), 8);
                    PutLE(bytes, 0, 4);
                    for (int c = 0; c < 4; ++c) {
                        PutLE(bytes, static_cast<uint64_t>(-1), 8);
                    }
                }
            }
            // The single level 0 record is the side's root. For side 0 it directly follows the
            // header, at offset 56.
            PutLEAt(bytes, 8 + 8 * static_cast<size_t>(side),
                    static_cast<uint64_t>(at[static_cast<size_t>(side)][0][0]), 8);
            // Stops before the deepest level, whose records keep -1 in all four child fields.
            for (int lod = 0; lod + 1 < LEVELS; ++lod) {
                const int n = 1 << lod;
                const auto& here = at[static_cast<size_t>(side)][static_cast<size_t>(lod)];
                const auto& below = at[static_cast<size_t>(side)][static_cast<size_t>(lod + 1)];
                for (int y = 0; y < n; ++y) {
                    for (int x = 0; x < n; ++x) {
                        const size_t record = static_cast<size_t>(here[static_cast<size_t>(y * n + x)]);
                        for (int c = 0; c < 4; ++c) {
                            // Bit 0 of c picks the column and bit 1 the row within the 2 x 2
                            // children. For n = 2, x = 1, y = 0 and c = 2 this gives cx = 2, cy =
                            // 1, which is entry 1 * 4 + 2 = 6 of the 16 below.
                            const int cx = 2 * x + (c & 1);
                            const int cy = 2 * y + (c >> 1);
                            PutLEAt(bytes, record + 13 + 8 * static_cast<size_t>(c),
                                    static_cast<uint64_t>(below[static_cast<size_t>(cy * 2 * n + cx)]), 8);
                        }
                    }
                }
            }
        }
        // The fixed seed gives the same lengths and contents on every run, so results stay
        // comparable.
        std::mt19937 random(7);
        // All records of all sides are already in place here, so the blocks land behind the
        // complete tree.
        for (int64_t record : at[0][BLOCK_LEVEL]) {
            const int64_t ptr = static_cast<int64_t>(bytes.size());
            for (int layer = 0; layer < 5; ++layer) {
                const auto length = static_cast<uint32_t>(LAYER_MIN + random() % (LAYER_MAX - LAYER_MIN));
                // Length prefix in groups of seven bits, lowest first, with the high bit set while
                // more follow. 8000 becomes 0xC0 0x3E: 64 + 62 * 128. Lengths from 16384 up take
                // three bytes.
                for (uint32_t v = length;; v >>= 7) {
                    if (v < 0x80) {
                        bytes.push_back(static_cast<uint8_t>(v));
                        break;
                    }
                    bytes.push_back(static_cast<uint8_t>((v & 0x7F) | 0x80));
                }
                for (uint32_t i = 0; i < length; ++i) {
                    bytes.push_back(static_cast<uint8_t>(random()));
                }
            }
            // Includes the five length prefixes, since ptr was taken before the first one.
            const auto size = static_cast<int32_t>(static_cast<int64_t>(bytes.size()) - ptr);
            PutLEAt(bytes, static_cast<size_t>(record) + 1, static_cast<uint64_t>(ptr), 8);
            PutLEAt(bytes, static_cast<size_t>(record) + 9, static_cast<uint32_t>(size), 4);
            blocks.push_back({record, ptr, size});
            blockBytes += size;
        }
        platform::Files::WriteAllBytes(path, bytes);
    }

    ~BenchFile() { std::filesystem::remove_all(dir); }
};

// Built on the first call and kept until the program exits, when the destructor removes the
// directory.
BenchFile& File() {
    static BenchFile file;
    return file;
}

// Names a base for each of five layers, matching the five arrays written into every block.
void OpenAllLayers(SectorFileCache& cache) {
    cache.OpenCache("", File().path, planet::LayerBases{"rgb/", "normal/", "spec/", "night/", "clouds/"}, -1);
}

void BM_ReadRecords(benchmark::State& state) {
    SectorFileCache cache;
    OpenAllLayers(cache);
    SectorFileItem item;
    const auto& records = File().records;
    for (auto _ : state) {
        // One iteration covers the whole tree, 2046 records or 92070 bytes, hence the
        // multiplication by records.size() in the totals.
        for (int64_t offset : records) {
            cache.ReadHeader(offset, item, "bench.cache");
        }
        benchmark::DoNotOptimize(item.childsfptr.data());
        item.Clear(cache);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(records.size()));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(records.size()) *
                            SectorFileCache::RECORD_SIZE);
}
BENCHMARK(BM_ReadRecords)->Unit(benchmark::kMicrosecond);

// Baseline for BM_ReadRecords: the same offsets in the same order and the same number of bytes,
// but without interpreting them.
void BM_RawRecordReads(benchmark::State& state) {
    platform::FileStream file(File().path, platform::FileMode::OpenExisting, platform::FileAccess::Read);
    uint8_t record[SectorFileCache::RECORD_SIZE];
    const auto& records = File().records;
    for (auto _ : state) {
        for (int64_t offset : records) {
            file.Seek(offset);
            file.Read(record, sizeof(record));
        }
        benchmark::DoNotOptimize(record);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(records.size()));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(records.size()) *
                            SectorFileCache::RECORD_SIZE);
}
BENCHMARK(BM_RawRecordReads)->Unit(benchmark::kMicrosecond);

void BM_ReadBlocks(benchmark::State& state) {
    SectorFileCache cache;
    OpenAllLayers(cache);
    SectorFileItem item;
    planet::SectorData data;  // reused like the texture source's scratch buffers
    const auto& blocks = File().blocks;
    for (auto _ : state) {
        for (const BenchFile::Block& block : blocks) {
            // ReadData receives no offset, so the header has to be read into the item first. This
            // record read is timed too, but blockBytes counts only the blocks.
            cache.ReadHeader(block.record, item, "bench.cache");
            cache.ReadData(item, data);
            // Index 4 is the last of the five layer arrays.
            benchmark::DoNotOptimize(data[4]->data());
        }
        item.Clear(cache);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(blocks.size()));
    state.SetBytesProcessed(state.iterations() * File().blockBytes);
}
BENCHMARK(BM_ReadBlocks)->Unit(benchmark::kMillisecond);

void BM_RawBlockReads(benchmark::State& state) {
    platform::FileStream file(File().path, platform::FileMode::OpenExisting, platform::FileAccess::Read);
    // One MiB is ample: the largest possible block is 5 * (23999 + 3) = 120010 bytes. A larger
    // LAYER_MAX would need this checked again.
    std::vector<uint8_t> buffer(1 << 20);
    const auto& blocks = File().blocks;
    for (auto _ : state) {
        for (const BenchFile::Block& block : blocks) {
            file.Seek(block.ptr);
            file.Read(buffer.data(), static_cast<size_t>(block.size));
            benchmark::DoNotOptimize(buffer.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(blocks.size()));
    state.SetBytesProcessed(state.iterations() * File().blockBytes);
}
BENCHMARK(BM_RawBlockReads)->Unit(benchmark::kMillisecond);

// Keeps the throughput of every run so that the ratios can be printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Prints the usual console output first, then stores the rate that SetBytesProcessed produced.
    // Runs without that counter are skipped, and a later run of the same name replaces the earlier
    // value.
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const auto it = run.counters.find("bytes_per_second");
            if (it != run.counters.end()) {
                bytesPerSecond[run.benchmark_name()] = it->second.value;
            }
        }
    }
    // Prints nothing if either benchmark did not run, for instance because a filter excluded it,
    // or if the raw rate is zero and the division would be meaningless.
    void PrintRatio(const char* what, const std::string& cached, const std::string& raw) const {
        const auto c = bytesPerSecond.find(cached);
        const auto r = bytesPerSecond.find(raw);
        if (c != bytesPerSecond.end() && r != bytesPerSecond.end() && r->second > 0) {
            std::printf("%s: %.1f MB/s through the cache, %.1f MB/s raw, ratio %.2f\n", what, c->second / 1e6,
                        r->second / 1e6, c->second / r->second);
        }
    }

private:
    std::map<std::string, double> bytesPerSecond;
};

}  // namespace

// Written out instead of using BENCHMARK_MAIN because the reporter must be passed in and queried
// after the runs.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    // Creates the file up front, so that no benchmark function has to build it on its first call.
    File();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The names must equal the registered benchmark names exactly, or the lookup fails and the
    // line is silently left out.
    reporter.PrintRatio("records", "BM_ReadRecords", "BM_RawRecordReads");
    reporter.PrintRatio("data blocks", "BM_ReadBlocks", "BM_RawBlockReads");
    benchmark::Shutdown();
    return 0;
}
