// Per-frame cost of the texture loading queue and the texture pool, and the heap allocations a steady-state
// frame makes: sectors asking for queued sets, downloads in flight, sets going to and from the history.
// None of these frames may allocate.

#include "data/m2_texture_loader.h"
#include "data/m2_texture_source.h"
#include "data/m2_textures_cache.h"
#include "data/sector_file_cache.h"
#include "data/sector_file_item.h"
#include "platform/core/log.h"
#include "services/network_monitor.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "allocation_counter.h"

namespace planet {
namespace {

constexpr int SECTORS = 64;

// A cache file with SECTORS records and no data, and a source whose downloads go to a port nobody
// answers on while the transfer engine is not pumped: started requests stay in flight.
class QueueSetup {
public:
    QueueSetup() {
        platform::Log::SetQuiet(true);
        folder =
            std::filesystem::temp_directory_path() / ("planet_queue_bench_" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        const std::string path = (folder / "earth.cache").string();
        std::vector<uint8_t> bytes;
        auto put = [&bytes](uint64_t value, int size) {
            for (int i = 0; i < size; ++i) {
                bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
            }
        };
        put(2, 4);
        put(13, 4);
        for (int i = 0; i < 6; ++i) {
            put(static_cast<uint64_t>(-1), 8);
        }
        for (int i = 0; i < SECTORS; ++i) {
            put(0, 1);
            put(static_cast<uint64_t>(-1), 8);
            put(0, 4);
            for (int c = 0; c < 4; ++c) {
                put(static_cast<uint64_t>(-1), 8);
            }
        }
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));

        source.sourceName = "earth.cache";
        source.pathCache = path;
        const std::string base = "http://127.0.0.1:9/";
        source.rgbFilenameBase() = base + "rgb/";
        source.normalsFilenameBase() = base + "normal/";
        source.fileCache = std::make_unique<SectorFileCache>();
        source.fileCache->OpenCache("", path, source.layerBases, -1);
        records.resize(SECTORS);
        for (int i = 0; i < SECTORS; ++i) {
            records[static_cast<size_t>(i)] = std::make_unique<SectorFileItem>(4);
            source.fileCache->ReadHeader(56 + 45 * i, *records[static_cast<size_t>(i)], source.sourceName);
        }
    }
    ~QueueSetup() {
        M2TexturesCache::Reset();
        source.fileCache->CloseCache();
        std::filesystem::remove_all(folder);
    }

    void Frame(int asking) {
        M2TextureLoader::ClearNeededFlags();
        M2TextureSource::createCounter = 0;
        for (int i = 0; i < asking; ++i) {
            benchmark::DoNotOptimize(M2TexturesCache::AllocTextures(
                planet::SectorKey{5, 6, i, 0}, &source, records[static_cast<size_t>(i)].get(), false));
        }
        M2TextureLoader::ProcessLoading();
    }

    std::filesystem::path folder;
    M2TextureSource source;
    std::vector<std::unique_ptr<SectorFileItem>> records;
};

void Report(benchmark::State& state, uint64_t before, uint64_t frames) {
    state.counters["allocs_per_frame"] =
        static_cast<double>(allocations - before) / static_cast<double>(frames == 0 ? 1 : frames);
}

// Every sector waits for a download that has started (three in flight) or cannot start yet.
void BM_QueueWithDownloadsInFlight(benchmark::State& state) {
    QueueSetup setup;
    NetworkMonitor::Available(true);
    for (int i = 0; i < 3; ++i) {
        setup.Frame(SECTORS);  // warm-up: queue, start three, grow the pools once
    }
    int loading = 0;
    for (const M2Textures* t : M2TextureLoader::loadingPool) {
        loading += t->loading ? 1 : 0;
    }
    if (loading != 3 || M2TextureLoader::strLoading.empty()) {
        state.SkipWithError("expected three downloads in flight");
        return;
    }
    const uint64_t before = allocations;
    uint64_t frames = 0;
    for (auto _ : state) {
        setup.Frame(SECTORS);
        ++frames;
    }
    Report(state, before, frames);
    NetworkMonitor::Available(false);
}
BENCHMARK(BM_QueueWithDownloadsInFlight);

// The network is off: the queue holds sets that cannot start, and half the sectors stop asking in turn, so
// sets are parked and come back from the parked list.
void BM_QueueParkingAndReturning(benchmark::State& state) {
    QueueSetup setup;
    NetworkMonitor::Available(false);
    setup.Frame(SECTORS);
    setup.Frame(SECTORS / 2);
    setup.Frame(SECTORS);
    const uint64_t before = allocations;
    uint64_t frames = 0;
    for (auto _ : state) {
        setup.Frame((frames & 1) != 0 ? SECTORS : SECTORS / 2);
        ++frames;
    }
    Report(state, before, frames);
}
BENCHMARK(BM_QueueParkingAndReturning);

// Sectors handing their sets back and taking them again from the history (zooming out and in).
void BM_HistoryRoundTrip(benchmark::State& state) {
    M2TexturesCache::Reset();
    M2TextureSource source;
    std::vector<M2Textures*> owned;
    for (int i = 0; i < SECTORS; ++i) {
        M2Textures* t = M2TexturesCache::AllocTexturesForLoading(&source);
        t->SetParams(planet::SectorKey{0, 8, i, 0}, &source, nullptr);
        t->loadTextures = false;
        owned.push_back(t);
    }
    SectorFileItem record(4);
    auto roundTrip = [&] {
        for (M2Textures* t : owned) {
            M2TexturesCache::FreeTextures(t);
        }
        for (int i = SECTORS; i-- > 0;) {
            benchmark::DoNotOptimize(
                M2TexturesCache::AllocTextures(planet::SectorKey{0, 8, i, 0}, &source, &record, true));
        }
    };
    roundTrip();
    const uint64_t before = allocations;
    uint64_t frames = 0;
    for (auto _ : state) {
        roundTrip();
        ++frames;
    }
    Report(state, before, frames);
    M2TexturesCache::Reset();
}
BENCHMARK(BM_HistoryRoundTrip);

}  // namespace
}  // namespace planet

BENCHMARK_MAIN();
