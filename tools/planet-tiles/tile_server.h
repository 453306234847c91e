#pragma once

#include "planet-tiles/bake/planet_sources.h"
#include "planet-tiles/bake/sector_tile_baker.h"
#include "planet-tiles/tile_tree.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace tiles {

struct ServeOptions {
    std::string root;
    std::string sources;  // empty: missing tiles are not generated
    std::string host = "127.0.0.1";
    int port = 8787;  // 0: any free port
    int threads = 0;  // 0: enough for many keep-alive clients
};

// Serves a tile tree over HTTP: tiles and headers files by the names the viewer requests, the query string
// ignored. A missing tile is generated from the sources and kept; names that are not part of the tree get
// 404 and paths that try to leave the root 403. One log line per request on stdout.
class TileServer {
public:
    // Per planet when the tree does not say: its bake.state, else its headers file.
    static constexpr int32_t DEFAULT_MAX_LOD = 13;
    static constexpr int32_t DEFAULT_TILE_SIZE = 256;
    // Pending connections the listening socket holds; the library's own default is far too small for many
    // clients connecting at once.
    static constexpr int LISTEN_BACKLOG = 1024;

    struct Answer {
        int status = 404;
        const char* contentType = "text/plain";
        std::string body;
        bool generated = false;
    };

    explicit TileServer(ServeOptions options);
    ~TileServer();
    TileServer(const TileServer&) = delete;
    TileServer& operator=(const TileServer&) = delete;

    // Binds the listening socket and returns its port. Throws std::runtime_error when it cannot.
    int Bind();
    // Serves until Stop.
    void Run();
    // Safe from any thread, also before Run.
    void Stop();

    // The answer for a request path (decoded, without the query).
    Answer Handle(const std::string& path);

private:
    struct PlanetState {
        int32_t maxLod = DEFAULT_MAX_LOD;
        int32_t tileSize = DEFAULT_TILE_SIZE;
        std::once_flag loadOnce;
        std::unique_ptr<planet::PlanetSources> sources;
        std::unique_ptr<planet::SectorTileBaker> baker;
        std::string loadError;
    };
    class Http;

    void ReadPlanetParams();
    Answer ServeFile(const std::string& path, const char* contentType);
    Answer Generate(planet::SourceID kind, int32_t layer, const planet::SectorKey& key);

    ServeOptions options;
    TileTree tree;
    std::string canonicalRoot;
    std::array<PlanetState, planet::PlanetTable::COUNT> planets;
    std::unique_ptr<Http> http;
    std::atomic<bool> stopRequested{false};
};

}  // namespace tiles
