// Place tables: parsing the largest table (the Moon's 1681 rows) on first use, and the per-frame walk of a
// planet's POIs that the movement controller and the markers make (every Location read, the device one
// through its function).

#include "navigation/earth.h"
#include "navigation/moon.h"
#include "platform/io/files.h"
#include "platform/io/paths.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

void ParseMoonTable(benchmark::State& state) {
    const std::vector<uint8_t> bytes = platform::Files::ReadAllBytes(
        platform::Files::Combine(platform::Paths::AssetsPath(), "places/moon.csv"));
    const std::string text(bytes.begin(), bytes.end());
    for (auto _ : state) {
        planet::PlaceTable table = planet::PlaceTable::Parse(text, "moon.csv");
        benchmark::DoNotOptimize(table.Rows().data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(ParseMoonTable)->Unit(benchmark::kMicrosecond);

template <class PlanetType>
void WalkPois(benchmark::State& state) {
    const PlanetType planet;
    planet::Earth::SetGpsLocationSource([] {
        return std::optional<planet::Location>(planet::Location(1, 2, planet::LocationType::UserGps));
    });
    for (auto _ : state) {
        float sum = 0;
        for (const planet::PointOfInterest& poi : planet.Pois()) {
            if (const auto location = poi.Location()) {
                sum += location->Latitude();
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(planet.Pois().size()));
    planet::Earth::SetGpsLocationSource({});
}
BENCHMARK(WalkPois<planet::Earth>)->Unit(benchmark::kMicrosecond);
BENCHMARK(WalkPois<planet::Moon>)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
