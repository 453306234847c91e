// Requests per second that `planet-tiles serve` answers for 256x256 tiles to 16 concurrent loopback
// clients, with kept-alive connections and with a new connection per request (the latter leans on the
// listen backlog). The server runs as its own process on a tree of tiles made here; every run is bounded
// in time and stops the server.

#include "data/sector_file_cache.h"
#include "planet-tiles/bake/jpeg_encoder.h"

#include <benchmark/benchmark.h>
#include <httplib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int TILE_COUNT = 96;
constexpr int CLIENTS = 16;

fs::path treeDir;
pid_t serverPid = -1;
int serverPort = 0;
std::vector<std::string> tilePaths;

std::string ToolPath() {
    if (const char* path = std::getenv("PLANET_TILES"); path != nullptr) {
        return path;
    }
    // Benchmarks are built into bench/ under the build folder, the tool into the build folder itself.
    return (fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "planet-tiles").string();
}

// Photo-like 256x256 tiles: smooth colour with grain, so they compress to a realistic size.
void MakeTree() {
    treeDir = fs::temp_directory_path() / ("tile-server-bench-" + std::to_string(::getpid()));
    fs::create_directories(treeDir / "earth" / "rgb");
    planet::JpegEncoder encoder;
    std::mt19937 random(7);
    std::vector<uint8_t> pixels(256 * 256 * 3);
    std::vector<uint8_t> jpeg;
    for (int i = 0; i < TILE_COUNT; ++i) {
        for (int y = 0; y < 256; ++y) {
            for (int x = 0; x < 256; ++x) {
                const auto grain = static_cast<int>(random() % 24);
                uint8_t* p = pixels.data() + (y * 256 + x) * 3;
                p[0] = static_cast<uint8_t>((x + i * 7) % 200 + grain);
                p[1] = static_cast<uint8_t>((y + i * 3) % 200 + grain);
                p[2] = static_cast<uint8_t>(90 + grain);
            }
        }
        encoder.Encode(pixels.data(), 256, 256, 3, 90, false, jpeg);
        const int side = i % 6;
        const int lod = 2;
        const int x = (i / 6) % 4;
        const int y = (i / 24) % 4;
        const std::string name = planet::SectorFileCache::BuildName(side, lod, x, y) + ".raw.jpg";
        std::ofstream(treeDir / "earth" / "rgb" / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(jpeg.data()), static_cast<std::streamsize>(jpeg.size()));
        tilePaths.push_back("/earth/rgb/" + name + "?t=" + std::to_string(1000000 + i));
    }
    // A headers file saying the tiles go down to level 2.
    std::ofstream state(treeDir / "earth" / "Earth.cache", std::ios::binary);
    const int32_t header[2] = {2, 10};
    state.write(reinterpret_cast<const char*>(header), sizeof(header));
}

bool StartServer() {
    const fs::path log = treeDir / "server.log";
    const std::string tool = ToolPath();
    serverPid = ::fork();
    if (serverPid == 0) {
        std::FILE* out = std::freopen(log.c_str(), "w", stdout);
        (void)out;
        ::execl(tool.c_str(), tool.c_str(), "serve", "--root", treeDir.c_str(), "--port", "0",
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    for (int i = 0; i < 200; ++i) {
        std::ifstream in(log);
        std::stringstream text;
        text << in.rdbuf();
        const std::string s = text.str();
        if (const size_t at = s.find("127.0.0.1:"); at != std::string::npos) {
            serverPort = std::atoi(s.c_str() + at + 10);
            return serverPort > 0;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    std::fprintf(stderr, "tile_server_bench: %s did not start\n", tool.c_str());
    return false;
}

void StopServer() {
    if (serverPid > 0) {
        ::kill(serverPid, SIGTERM);
        int status = 0;
        ::waitpid(serverPid, &status, 0);
    }
    fs::remove_all(treeDir);
}

void Requests(benchmark::State& state, bool keepAlive) {
    httplib::Client client("127.0.0.1", serverPort);
    client.set_keep_alive(keepAlive);
    client.set_connection_timeout(5);
    client.set_read_timeout(5);
    size_t next = static_cast<size_t>(state.thread_index()) * 7;
    int64_t bytes = 0;
    for (auto _ : state) {
        const httplib::Result r = client.Get(tilePaths[next++ % tilePaths.size()].c_str());
        if (!r || r->status != 200) {
            state.SkipWithError("a request failed");
            break;
        }
        bytes += static_cast<int64_t>(r->body.size());
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(bytes);
}

void BM_TilesKeptAlive(benchmark::State& state) {
    Requests(state, true);
}
void BM_TilesNewConnectionEach(benchmark::State& state) {
    Requests(state, false);
}

BENCHMARK(BM_TilesKeptAlive)->Threads(CLIENTS)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_TilesNewConnectionEach)->Threads(CLIENTS)->UseRealTime()->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
    ::signal(SIGPIPE, SIG_IGN);
    benchmark::Initialize(&argc, argv);
    MakeTree();
    if (!StartServer()) {
        StopServer();
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    StopServer();
    return 0;
}
