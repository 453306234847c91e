// Rebuild rate of sector meshes and the heap allocations a rebuild makes. Re-targeting a pooled mesh to
// another key, and changing only its texture placement, must not allocate.

#include "data/m2_textures.h"
#include "engine/m2_mesh.h"
#include "engine/m2_mesh_source.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "allocation_counter.h"

namespace planet {
namespace {

constexpr float CLD_EXTENDS = 1.0015f;

struct Target {
    int side, lod, x, y;
    std::unique_ptr<M2Textures> own;
    std::unique_ptr<M2Textures> root;
};

// Keys spread over every face and several depths, each with its own set and its root's set.
std::vector<Target> Targets() {
    std::vector<Target> targets;
    for (int side = 0; side < 6; ++side) {
        for (int lod = 0; lod <= 12; lod += 3) {
            const int n = M2MeshSource::IntPow(2, lod);
            Target t{side,
                     lod,
                     n / 3,
                     (2 * n) / 3,
                     std::make_unique<M2Textures>(),
                     std::make_unique<M2Textures>()};
            t.own->key.side = side;
            t.own->key.lod = lod;
            t.own->key.lodx = t.x;
            t.own->key.lody = t.y;
            t.root->key.side = side;
            targets.push_back(std::move(t));
        }
    }
    return targets;
}

// Heap allocations per call of `rebuild`, counted over one sweep outside the timed loop so that the
// benchmark library's own bookkeeping does not show up.
template <typename Rebuild>
double AllocationsPerRebuild(int sweep, Rebuild&& rebuild) {
    const uint64_t before = allocations;
    for (int k = 0; k < sweep; ++k) {
        rebuild();
    }
    return static_cast<double>(allocations - before) / static_cast<double>(sweep);
}

// A pooled render object taken for another key: surface, cloud and skirt rebuilt into the same meshes.
void BM_RetargetSectorMesh(benchmark::State& state) {
    const std::vector<Target> targets = Targets();
    M2MeshSource source;
    M2Mesh mesh;
    source.CreateSectorMesh(mesh, 0, 0, 0, 0, CLD_EXTENDS, targets[0].own.get());
    source.CreateSectorMeshExtension(mesh, 0);
    size_t next = 1;
    auto rebuild = [&] {
        const Target& t = targets[next];
        next = (next + 1) % targets.size();
        source.CreateSectorMesh(mesh, t.side, t.lod, t.x, t.y, CLD_EXTENDS, t.own.get());
        source.CreateSectorMeshExtension(mesh, t.lod);
        benchmark::DoNotOptimize(mesh.mesh.get());
    };
    const double perRebuild = AllocationsPerRebuild(static_cast<int>(targets.size()), rebuild);
    for (auto _ : state) {
        rebuild();
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["allocs_per_rebuild"] = perRebuild;
}
BENCHMARK(BM_RetargetSectorMesh);

// The texture placement alone changes: uv and tangents of the three meshes rewritten.
void BM_UpdateSectorMeshPlacement(benchmark::State& state) {
    const std::vector<Target> targets = Targets();
    const Target& t = targets[4];
    M2MeshSource source;
    M2Mesh mesh;
    source.CreateSectorMesh(mesh, t.side, t.lod, t.x, t.y, CLD_EXTENDS, t.own.get());
    source.CreateSectorMeshExtension(mesh, t.lod);
    bool magnified = false;
    auto update = [&] {
        magnified = !magnified;
        source.UpdateSectorMesh(mesh, t.side, t.lod, t.x, t.y, magnified ? t.root.get() : t.own.get());
        source.UpdateSectorMeshExtension(mesh, t.lod);
        benchmark::DoNotOptimize(mesh.mesh.get());
    };
    const double perUpdate = AllocationsPerRebuild(16, update);
    for (auto _ : state) {
        update();
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["allocs_per_rebuild"] = perUpdate;
}
BENCHMARK(BM_UpdateSectorMeshPlacement);

// A render object's first build: the three meshes and their storage are made.
void BM_FirstSectorMesh(benchmark::State& state) {
    const std::vector<Target> targets = Targets();
    M2MeshSource source;
    size_t next = 0;
    auto build = [&] {
        const Target& t = targets[next];
        next = (next + 1) % targets.size();
        M2Mesh mesh;
        source.CreateSectorMesh(mesh, t.side, t.lod, t.x, t.y, CLD_EXTENDS, t.own.get());
        source.CreateSectorMeshExtension(mesh, t.lod);
        benchmark::DoNotOptimize(mesh.mesh.get());
    };
    const double perBuild = AllocationsPerRebuild(static_cast<int>(targets.size()), build);
    for (auto _ : state) {
        build();
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["allocs_per_rebuild"] = perBuild;
}
BENCHMARK(BM_FirstSectorMesh);

void BM_CreateSectorCorners(benchmark::State& state) {
    M2MeshSource source;
    std::array<glm::vec3, 4> corners{};
    int x = 0;
    for (auto _ : state) {
        x = (x + 1) & 1023;
        source.CreateSectorCorners(corners, 2, 10, x, 1023 - x);
        benchmark::DoNotOptimize(corners);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CreateSectorCorners);

}  // namespace
}  // namespace planet

BENCHMARK_MAIN();
