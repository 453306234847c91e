#pragma once

// Test fixtures shared by the texture set, loading queue and texture source tests: small JPEG images, a
// cache file of six root records written byte by byte, and a loopback texture server.

#include "data/m2_texture_loader.h"
#include "data/m2_texture_source.h"
#include "data/m2_textures.h"
#include "data/m2_textures_cache.h"
#include "data/sector_file_cache.h"
#include "data/sector_file_item.h"
#include "platform/core/log.h"
#include "platform/io/http_request.h"
#include "services/network_monitor.h"
#include "services/storage_failure.h"
#include "support/temp_folder.h"

#include <httplib.h>
#include <turbojpeg.h>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace planet::texture_testing {

// A w x h JPEG whose every pixel is (r, g, b).
inline std::vector<uint8_t> MakeJpeg(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
    std::vector<uint8_t> rgb(static_cast<size_t>(w) * static_cast<size_t>(h) * 3);
    for (size_t i = 0; i < rgb.size(); i += 3) {
        rgb[i] = r;
        rgb[i + 1] = g;
        rgb[i + 2] = b;
    }
    tjhandle handle = tjInitCompress();
    unsigned char* out = nullptr;
    unsigned long size = 0;
    const int rc = tjCompress2(handle, rgb.data(), w, 0, h, TJPF_RGB, &out, &size, TJSAMP_444, 95, 0);
    std::vector<uint8_t> jpeg;
    if (rc == 0) {
        jpeg.assign(out, out + size);
    }
    tjFree(out);
    tjDestroy(handle);
    return jpeg;
}

using test_support::TempFolder;

constexpr int64_t HeaderSize = 56;
constexpr int64_t RecordSize = 45;

inline int64_t RootRecordOffset(int side) {
    return HeaderSize + RecordSize * side;
}

// A cache file of version 2 holding the six root records (no children, no data) with the given flags.
inline void WriteCacheFile(const std::filesystem::path& path, const std::array<uint8_t, 6>& rootFlags) {
    std::vector<uint8_t> bytes;
    auto put = [&bytes](uint64_t value, int size) {
        for (int i = 0; i < size; ++i) {
            bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
        }
    };
    put(2, 4);
    put(13, 4);
    for (int side = 0; side < 6; ++side) {
        put(static_cast<uint64_t>(RootRecordOffset(side)), 8);
    }
    for (int side = 0; side < 6; ++side) {
        put(rootFlags[static_cast<size_t>(side)], 1);
        put(static_cast<uint64_t>(-1), 8);
        put(0, 4);
        for (int c = 0; c < 4; ++c) {
            put(static_cast<uint64_t>(-1), 8);
        }
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// An HTTP server on 127.0.0.1 answering GET /<layer>/<file> with the bytes configured for the layer.
class TileServer {
public:
    struct Answer {
        int status = 200;
        std::vector<uint8_t> body;
    };

    TileServer() {
        server_.Get(R"(/(\w+)/(.+))", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex_);
            std::string query;
            for (const auto& [key, value] : req.params) {
                query += key + "=" + value;
            }
            requests_.push_back(req.path + "?" + query);
            auto it = answers_.find(req.matches[1].str());
            if (it == answers_.end()) {
                res.status = 404;
                return;
            }
            res.status = it->second.status;
            res.set_content(std::string(it->second.body.begin(), it->second.body.end()), "image/jpeg");
        });
        // One request per connection: stopping the server then never waits for an idle keep-alive.
        server_.set_keep_alive_max_count(1);
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    ~TileServer() {
        server_.stop();
        thread_.join();
    }

    std::string Base(const std::string& layer) const {
        return "http://127.0.0.1:" + std::to_string(port_) + "/" + layer + "/";
    }
    void SetAnswer(const std::string& layer, std::vector<uint8_t> body, int status = 200) {
        std::lock_guard lock(mutex_);
        answers_[layer] = Answer{status, std::move(body)};
    }
    std::vector<std::string> Requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }
    void ClearRequests() {
        std::lock_guard lock(mutex_);
        requests_.clear();
    }

private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::map<std::string, Answer> answers_;
    std::vector<std::string> requests_;
};

// Captures the log while alive.
class LogCapture {
public:
    LogCapture() {
        previous_ = platform::Log::SetListener([this](platform::LogLevel level, std::string_view text) {
            lines_.emplace_back(text);
            levels_.push_back(level);
        });
    }
    ~LogCapture() { platform::Log::SetListener(previous_); }
    int Count(const std::string& part) const {
        int n = 0;
        for (const auto& line : lines_) {
            n += line.find(part) != std::string::npos ? 1 : 0;
        }
        return n;
    }
    // Lines of `level` that contain `part`.
    int Count(const std::string& part, platform::LogLevel level) const {
        int n = 0;
        for (size_t i = 0; i < lines_.size(); ++i) {
            n += levels_[i] == level && lines_[i].find(part) != std::string::npos ? 1 : 0;
        }
        return n;
    }
    const std::vector<std::string>& Lines() const { return lines_; }

private:
    platform::Log::Listener previous_;
    std::vector<std::string> lines_;
    std::vector<platform::LogLevel> levels_;
};

// A planet with all five layers served from the loopback server, a cache file of six root records and the
// sectors' in-memory records. The pools are reset around it.
class TestPlanet {
public:
    static constexpr const char* Layers[5] = {"rgb", "normal", "spec", "night", "clouds"};

    explicit TestPlanet(const std::array<uint8_t, 6>& rootFlags = {}, bool withClouds = true) {
        M2TexturesCache::Reset();
        M2TextureSource::ResetBudget();
        StorageRecovered();
        platform::Log::SetQuiet(true);
        server.SetAnswer("rgb", MakeJpeg(8, 8, 200, 100, 50));
        server.SetAnswer("normal", MakeJpeg(8, 8, 128, 128, 255));
        server.SetAnswer("spec", MakeJpeg(16, 8, 255, 255, 255));
        server.SetAnswer("night", MakeJpeg(8, 8, 40, 40, 40));
        server.SetAnswer("clouds", MakeJpeg(8, 16, 0, 0, 0));
        cachePath = (folder.Path() / "earth.cache").string();
        WriteCacheFile(cachePath, rootFlags);
        source.sourceName = "earth.cache";
        source.sourceID = SourceID::Earth;
        source.pathCache = cachePath;
        source.rgbFilenameBase() = server.Base("rgb");
        source.normalsFilenameBase() = server.Base("normal");
        source.specFilenameBase() = server.Base("spec");
        source.nightFilenameBase() = server.Base("night");
        source.cloudsFilenameBase() = withClouds ? server.Base("clouds") : "";
        source.maxLod = 13;
        OpenCache();
        NetworkMonitor::Available(true);
    }
    ~TestPlanet() {
        platform::Http::WaitAll(10);
        M2TexturesCache::Reset();
        NetworkMonitor::Available(false);
        platform::Log::SetQuiet(false);
    }

    void OpenCache() {
        source.fileCache = std::make_unique<SectorFileCache>();
        source.fileCache->OpenCache("", cachePath, source.layerBases, -1);
        for (int side = 0; side < 6; ++side) {
            records[static_cast<size_t>(side)] = SectorFileItem(4);
            source.fileCache->ReadHeader(RootRecordOffset(side), records[static_cast<size_t>(side)],
                                         source.sourceName);
        }
    }

    // One frame of the model: clear the needed flags and the budget, let the given root sectors ask for
    // their sets (drawn `texelsWanted` pixels long, 0 for not known), run the queue. Returns what each side
    // got.
    std::array<M2Textures*, 6> Frame(std::initializer_list<int> sides, int32_t texelsWanted = 0) {
        M2TextureLoader::ClearNeededFlags();
        M2TextureSource::createCounter = 0;
        std::array<M2Textures*, 6> got{};
        for (int side : sides) {
            got[static_cast<size_t>(side)] = M2TexturesCache::AllocTextures(
                SectorKey{side, 0, 0, 0}, &source, &records[static_cast<size_t>(side)], false, texelsWanted);
        }
        M2TextureLoader::ProcessLoading();
        return got;
    }

    // Lets every running request complete (loopback, well within the bound).
    static void WaitForDownloads() { ASSERT_TRUE(platform::Http::WaitAll(20)); }

    static M2Textures* Queued(int side) {
        for (M2Textures* t : M2TextureLoader::loadingPool) {
            if (t->key.side == side) {
                return t;
            }
        }
        return nullptr;
    }

    static int Downloading() {
        int n = 0;
        for (const M2Textures* t : M2TextureLoader::loadingPool) {
            n += t->loading ? 1 : 0;
        }
        return n;
    }

    // The data block stored for a side, read back through the cache file.
    SectorData StoredData(int side) {
        SectorFileItem item(4);
        SectorFileCache& cache = *source.fileCache;
        SectorData out;
        SectorFileCache::ReadRecord(cache.bstream, RootRecordOffset(side), item);
        item.CalcOnlyHeader();
        if (item.datafptr != -1) {
            cache.ReadData(item, out);
        }
        return out;
    }

    TempFolder folder;
    TileServer server;
    std::string cachePath;
    M2TextureSource source;
    std::array<SectorFileItem, 6> records;
    // Keeps whatever a test made unwritable so until the planet is gone.
    std::shared_ptr<void> unwritable;
};

}  // namespace planet::texture_testing
