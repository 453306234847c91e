// A planet model streaming its textures end to end, without GL: the headers file and the tiles come from a
// loopback server, a camera descends over one place for a few hundred fixed-step frames, and a second run
// without network is served from the cache file the first one filled.

#include "data/cache_file_builder.h"
#include "data/m2_texture_loader.h"
#include "data/m2_texture_source.h"
#include "data/texture_test_support.h"
#include "engine/m2_model.h"
#include "engine/m2_object.h"
#include "engine/tree_test_support.h"
#include "platform/core/engine.h"
#include "platform/io/http_request.h"
#include "platform/io/paths.h"
#include "platform/math/rotation.h"
#include "platform/render/camera.h"
#include "platform/render/texture2d.h"
#include "platform/ui/text.h"
#include "services/network_monitor.h"

#include <httplib.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace planet {
namespace {

namespace fs = std::filesystem;
using Key = std::tuple<int, int, int, int>;  // side, lod, x, y

constexpr int MAX_LOD = 11;  // texture sets, and records, down to lod 3
constexpr int LEVELS = MAX_LOD - 8 + 1;
constexpr const char* LAYERS[] = {"rgb", "normal", "spec", "night", "clouds"};
// Every record marks the clouds as uniform; below its root, side 1 is uniform altogether.
constexpr uint8_t CLOUDS_UNIFORM = 32;
constexpr int UNIFORM_SIDE = 1;
constexpr int FRAMES = 300;

// The headers file and the five layers' tiles on 127.0.0.1, with a log of what was asked.
class PlanetServer {
public:
    PlanetServer(std::vector<uint8_t> headersFile) : headers(std::move(headersFile)) {
        for (int layer = 0; layer < 5; ++layer) {
            tiles[LAYERS[layer]] = texture_testing::MakeJpeg(16, 16, static_cast<uint8_t>(40 * layer), 90,
                                                             static_cast<uint8_t>(200 - 30 * layer));
        }
        server.Get("/headers/earth.cache", [this](const httplib::Request&, httplib::Response& res) {
            std::lock_guard lock(mutex);
            ++headerRequests;
            res.set_content(std::string(headers.begin(), headers.end()), "application/octet-stream");
        });
        server.Get(R"(/tiles/(\w+)/(.+))", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex);
            const std::string layer = req.matches[1].str();
            requests.push_back(layer + "/" + req.matches[2].str() + "?t=" + req.get_param_value("t"));
            auto it = tiles.find(layer);
            if (it == tiles.end()) {
                res.status = 404;
                return;
            }
            res.set_content(std::string(it->second.begin(), it->second.end()), "image/jpeg");
        });
        server.set_keep_alive_max_count(1);
        port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server.listen_after_bind(); });
        while (!server.is_running()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    ~PlanetServer() {
        server.stop();
        thread.join();
    }

    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port) + path;
    }
    std::vector<std::string> Requests() {
        std::lock_guard lock(mutex);
        return requests;
    }
    int HeaderRequests() {
        std::lock_guard lock(mutex);
        return headerRequests;
    }

    std::map<std::string, std::vector<uint8_t>> tiles;

private:
    std::vector<uint8_t> headers;
    httplib::Server server;
    int port = 0;
    std::thread thread;
    std::mutex mutex;
    std::vector<std::string> requests;
    int headerRequests = 0;
};

std::vector<uint8_t> HeadersFile() {
    testing::CacheFileBuilder builder;
    builder.maxLod = MAX_LOD;
    const auto offsets = builder.AddFullTrees(LEVELS, CLOUDS_UNIFORM);
    for (int lod = 1; lod < LEVELS; ++lod) {
        for (int64_t at : offsets[UNIFORM_SIDE][static_cast<size_t>(lod)]) {
            testing::TestRecord r = builder.GetRecord(at);
            r.flags = tree_testing::HEADER_ONLY;
            builder.SetRecord(at, r);
        }
    }
    return builder.Build();
}

// What one run saw, frame by frame.
struct RunLog {
    int maxLoading = 0;
    int maxCreatedRunning = 0;
    bool statusShown = false;
    std::string finalStatus;
    std::set<Key> visibleLeaves;
    std::set<Key> ownedLeaves;
    std::set<Key> leavesWithoutUsedSet;
    // Visible leaves whose used set holds the decoded colour tile.
    std::set<Key> decodedLeaves;
    int depth = 0;
    std::string deepestUsedMismatch;
};

// One run of the viewer: a fresh engine and pools, one planet model, the camera going down from three radii
// to 280 km over a place on side 5 in `FRAMES` frames, then frames until nothing is loading.
RunLog RunViewer(const fs::path& dataDir, PlanetServer& server, bool network) {
    tree_testing::ResetPools();
    NetworkMonitor::Available(network);
    platform::Paths::SetPersistentDataPath(dataDir.string());
    platform::Paths::SetStreamingAssetsPath((dataDir / "no-streaming-assets").string());
    RunLog log;
    {
        platform::Engine engine;
        engine.SetFixedDeltaTime(1.0 / 30.0);
        engine.SetPhaseHook(platform::FramePhase::HttpPump, [] { platform::Http::Pump(); });
        platform::SceneObject& cameraObject = engine.CreateObject("Main Camera");
        cameraObject.SetTag(platform::Camera::MAIN_CAMERA_TAG);
        platform::Camera& camera = cameraObject.AddComponent<platform::Camera>();
        camera.SetNearClipPlane(0.0005f);
        camera.SetFarClipPlane(100.0f);
        platform::SceneObject& statusObject = engine.CreateObject("Status");
        platform::Text& status = statusObject.AddComponent<platform::Text>();

        platform::SceneObject& object = engine.CreateObject("Model2_Earth");
        object.SetActive(false);
        M2Model& model = object.AddComponent<M2Model>();
        model.cacheFilename = "earth.cache";
        model.headersFilename = server.Url("/headers/earth.cache");
        model.rgbFilenameBase() = server.Url("/tiles/rgb/");
        model.normalFilenameBase() = server.Url("/tiles/normal/");
        model.specFilenameBase() = server.Url("/tiles/spec/");
        model.nightFilenameBase() = server.Url("/tiles/night/");
        model.cloudsFilenameBase() = server.Url("/tiles/clouds/");
        model.maxLod = MAX_LOD;
        model.shader = tree_testing::SurfaceShader();
        model.cshader = tree_testing::CloudShader();
        model.output = &status;
        object.SetActive(true);

        const glm::vec3 place = glm::normalize(glm::vec3(0.3f, 0.2f, -1.0f));
        const double lowest = 280.0 / 6371.0;
        const auto frame = [&](int index) {
            const double t = std::min(1.0, index / (FRAMES * 0.8));
            const double altitude = 3.0 * std::pow(lowest / 3.0, t);
            cameraObject.Transform().SetPosition(place * static_cast<float>(1.0 + altitude));
            cameraObject.Transform().SetRotation(platform::LookRotation(-place));
            engine.RunFrame();
            // The loopback transfers take real time; a short pause per frame lets them keep pace with the
            // descent as they would at a real frame rate.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            int loading = 0;
            for (const M2Textures* set : M2TextureLoader::loadingPool) {
                loading += set->loading ? 1 : 0;
            }
            log.maxLoading = std::max(log.maxLoading, loading);
            if (model.rootsLoaded) {
                log.maxCreatedRunning = std::max(log.maxCreatedRunning, M2TextureSource::createCounter);
            }
            log.statusShown = log.statusShown || status.GetText().find("_lod") != std::string::npos;
        };
        for (int i = 0; i < FRAMES; ++i) {
            frame(i);
        }
        // The camera rests; frames go on until every wanted set is made (or a generous bound of wall time).
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        for (int i = FRAMES; std::chrono::steady_clock::now() < until; ++i) {
            frame(i);
            if (model.rootsLoaded && M2TextureLoader::loadingPool.empty()) {
                break;
            }
        }
        for (int i = 0; i < 5; ++i) {
            frame(FRAMES);
        }
        log.finalStatus = status.GetText();

        EXPECT_TRUE(model.rootsLoaded);
        for (M2Sector* root : *model.rootSectors) {
            tree_testing::Walk(root, [&](M2Sector& s) {
                if (s.IsSplit() || s.hintInvisible) {
                    return;
                }
                const Key key{s.key.side, s.key.lod, s.key.lodx, s.key.lody};
                log.visibleLeaves.insert(key);
                if (s.textures != nullptr) {
                    log.ownedLeaves.insert(key);
                }
                log.depth = std::max(log.depth, s.key.lod);
                const M2Textures* used = tree_testing::UsedSet(s);
                if (used != nullptr && used->mainTexture() != nullptr && used->mainTexture()->Width() == 16) {
                    log.decodedLeaves.insert(key);
                }
                if (used == nullptr) {
                    log.leavesWithoutUsedSet.insert(key);
                } else if (used->key.lod != std::min(s.key.lod, MAX_LOD - 8)) {
                    log.deepestUsedMismatch = s.fileCacheItem.name;
                }
            });
        }
        engine.Quit();
    }
    tree_testing::ResetPools();
    NetworkMonitor::Available(false);
    return log;
}

// A tile request as the texture source names it: layer base + "side{S}_lod{L+8}_x{X}_y{Y}.raw.jpg?t=" + n.
struct Request {
    std::string layer;
    Key key;
    long t;
};

bool Parse(const std::string& text, Request& out) {
    const size_t slash = text.find('/');
    if (slash == std::string::npos) {
        return false;
    }
    out.layer = text.substr(0, slash);
    int side = 0, level = 0, x = 0, y = 0, used = 0;
    long t = 0;
    const std::string rest = text.substr(slash + 1);
    if (std::sscanf(rest.c_str(), "side%d_lod%d_x%d_y%d.raw.jpg?t=%ld%n", &side, &level, &x, &y, &t, &used) !=
            5 ||
        static_cast<size_t>(used) != rest.size()) {
        return false;
    }
    // The name must be exactly what the numbers print as: no leading zeros, no signs.
    const std::string canonical = "side" + std::to_string(side) + "_lod" + std::to_string(level) + "_x" +
                                  std::to_string(x) + "_y" + std::to_string(y) +
                                  ".raw.jpg?t=" + std::to_string(t);
    if (canonical != rest) {
        return false;
    }
    out.key = {side, level - 8, x, y};
    out.t = t;
    return true;
}

TEST(ModelStreaming, DownloadsOncePerSectorThenServesFromTheCacheFile) {
    texture_testing::TempFolder folder;
    platform::Log::SetQuiet(true);
    const std::vector<uint8_t> headers = HeadersFile();
    PlanetServer server(headers);
    const fs::path cachePath = folder.Path() / "earth.cache";

    // First run: the headers file becomes the cache file, and every sector seen is downloaded.
    const RunLog first = RunViewer(folder.Path(), server, true);
    EXPECT_EQ(server.HeaderRequests(), 1);
    EXPECT_LE(first.maxLoading, 3);
    EXPECT_GE(first.maxLoading, 2) << "downloads ran in parallel";
    EXPECT_TRUE(first.statusShown);
    EXPECT_EQ(first.finalStatus, "");
    EXPECT_TRUE(first.leavesWithoutUsedSet.empty());
    EXPECT_EQ(first.deepestUsedMismatch, "");

    std::map<Key, std::set<std::string>> layersBySector;
    std::set<std::tuple<std::string, Key>> seen;
    for (const std::string& text : server.Requests()) {
        Request r;
        ASSERT_TRUE(Parse(text, r)) << text;
        EXPECT_GE(r.t, 1000000);
        EXPECT_LT(r.t, 8000000);
        EXPECT_TRUE(seen.insert({r.layer, r.key}).second) << "requested twice: " << text;
        layersBySector[r.key].insert(r.layer);
    }
    const std::set<std::string> present{"rgb", "normal", "spec", "night"};
    for (const auto& [key, layers] : layersBySector) {
        const auto [side, lod, x, y] = key;
        EXPECT_LE(lod, MAX_LOD - 8);
        EXPECT_FALSE(side == UNIFORM_SIDE && lod > 0) << "a uniform sector was downloaded";
        EXPECT_EQ(layers, present) << "side " << side << " lod " << lod;
    }
    ASSERT_GT(layersBySector.size(), 20u);
    EXPECT_GE(first.depth, 6);
    for (int side = 0; side < 6; ++side) {
        EXPECT_EQ(layersBySector.count({side, 0, 0, 0}), 1u) << "root " << side;
    }
    // Every visible leaf that can own a set got its own.
    for (const Key& key : first.visibleLeaves) {
        if (std::get<1>(key) <= MAX_LOD - 8) {
            EXPECT_EQ(first.ownedLeaves.count(key), 1u);
        }
    }

    // The cache file gained exactly one block per downloaded sector, back to back behind the headers, each
    // pointed at by the sector's rewritten record and holding the served images in layer order.
    SectorFileCache cache;
    cache.OpenCache("", cachePath.string(), LayerBases{"r", "n", "s", "i", "c"}, -1);
    std::vector<std::pair<int64_t, int32_t>> blocks;
    std::function<void(int64_t, Key)> visit = [&](int64_t fptr, Key key) {
        SectorFileItem item(4);
        cache.ReadHeader(fptr, item, "earth.cache");
        const bool downloaded = layersBySector.count(key) == 1;
        EXPECT_EQ(item.datafptr != -1, downloaded) << item.fptr;
        if (downloaded) {
            blocks.emplace_back(item.datafptr, item.datafsize);
            SectorData data;
            cache.ReadData(item, data);
            for (int layer = 0; layer < 4; ++layer) {
                ASSERT_TRUE(data[static_cast<size_t>(layer)].has_value());
                EXPECT_EQ(*data[static_cast<size_t>(layer)], server.tiles[LAYERS[layer]]);
            }
            EXPECT_FALSE(data[4].has_value());
        }
        const auto [side, lod, x, y] = key;
        for (int c = 0; c < 4; ++c) {
            const int64_t child = item.childsfptr[static_cast<size_t>(c)];
            if (child != -1) {
                visit(child, Key{side, lod + 1, 2 * x + (c & 1), 2 * y + (c >> 1)});
            }
        }
    };
    for (int side = 0; side < 6; ++side) {
        visit(cache.childsfptr[static_cast<size_t>(side)], Key{side, 0, 0, 0});
    }
    ASSERT_EQ(blocks.size(), layersBySector.size());
    std::sort(blocks.begin(), blocks.end());
    int64_t end = static_cast<int64_t>(headers.size());
    for (const auto& [at, size] : blocks) {
        EXPECT_EQ(at, end);
        end = at + size;
    }
    EXPECT_EQ(end, static_cast<int64_t>(fs::file_size(cachePath)));
    cache.CloseCache();

    // Second run, no network: nothing is asked of the server, and every visible leaf gets its textures from
    // the cache file within the per-frame budget.
    const size_t requestsBefore = server.Requests().size();
    const RunLog second = RunViewer(folder.Path(), server, false);
    EXPECT_EQ(server.Requests().size(), requestsBefore);
    EXPECT_EQ(server.HeaderRequests(), 1);
    EXPECT_EQ(second.maxLoading, 0);
    EXPECT_LE(second.maxCreatedRunning, 5 + 4);
    EXPECT_EQ(second.visibleLeaves, first.visibleLeaves);
    for (const Key& key : second.visibleLeaves) {
        if (std::get<1>(key) <= MAX_LOD - 8) {
            EXPECT_EQ(second.ownedLeaves.count(key), 1u);
        }
    }
    EXPECT_TRUE(second.leavesWithoutUsedSet.empty());
    size_t decodable = 0;
    for (const Key& key : second.visibleLeaves) {
        if (!(std::get<0>(key) == UNIFORM_SIDE && std::get<1>(key) > 0)) {
            ++decodable;
            EXPECT_EQ(second.decodedLeaves.count(key), 1u);
        }
    }
    EXPECT_GT(decodable, 10u);
    platform::Log::SetQuiet(false);
}

}  // namespace
}  // namespace planet
