#include "planet-tiles/tile_server.h"

#include "data/sector_file_cache.h"
#include "data/tile_levels.h"
#include "planet-tiles/bake/jpeg_encoder.h"
#include "planet-tiles/bake_state.h"
#include "planet-tiles/tile_name.h"

#include <httplib.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>
#include <thread>

namespace tiles {

namespace {

using Clock = std::chrono::steady_clock;

// Per request, on the thread that serves it: when it began and whether its tile was generated.
thread_local Clock::time_point requestStart;
thread_local bool requestGenerated = false;

// A path that names a parent folder anywhere, or bytes no tree name has, is an attempt to leave the root.
bool LeavesRoot(const std::string& path) {
    if (path.find('\0') != std::string::npos || path.find('\\') != std::string::npos) {
        return true;
    }
    size_t start = 0;
    while (start <= path.size()) {
        const size_t slash = path.find('/', start);
        const std::string_view segment = std::string_view(path).substr(
            start, slash == std::string::npos ? std::string::npos : slash - start);
        if (segment == "..") {
            return true;
        }
        if (slash == std::string::npos) {
            break;
        }
        start = slash + 1;
    }
    return false;
}

void SetSocketOptions(int socket) {
    int yes = 1;
    // SO_REUSEADDR only: a port that another server holds must fail to bind, not be shared.
    setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof(yes));
}

}  // namespace

// The library's server with access to its listening socket.
class TileServer::Http : public httplib::Server {
public:
    int ListeningSocket() const { return static_cast<int>(svr_sock_); }
};

TileServer::TileServer(ServeOptions options_) : options(std::move(options_)), tree(options.root) {
    std::error_code error;
    canonicalRoot = std::filesystem::weakly_canonical(options.root, error).string();
    if (error || !std::filesystem::is_directory(canonicalRoot)) {
        throw std::runtime_error("--root " + options.root + " is not a folder");
    }
    ReadPlanetParams();

    http = std::make_unique<Http>();
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    // Every keep-alive connection holds a worker while it waits for its next request.
    const size_t threads =
        options.threads > 0 ? static_cast<size_t>(options.threads) : std::max(64u, 4 * cores);
    http->new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
    http->set_tcp_nodelay(true);
    http->set_socket_options([](socket_t socket) { SetSocketOptions(static_cast<int>(socket)); });
    http->set_keep_alive_max_count(1000);
    http->set_pre_routing_handler([](const httplib::Request&, httplib::Response&) {
        requestStart = Clock::now();
        requestGenerated = false;
        return httplib::Server::HandlerResponse::Unhandled;
    });
    http->Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
        Answer answer = Handle(req.path);
        res.status = answer.status;
        requestGenerated = answer.generated;
        res.set_content(std::move(answer.body), answer.contentType);
    });
    http->set_logger([](const httplib::Request& req, const httplib::Response& res) {
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - requestStart).count();
        // One write per line, so lines of concurrent requests do not interleave.
        char line[1024];
        std::snprintf(line, sizeof(line), "%s %s %s %d %zu %.2fms%s\n", req.remote_addr.c_str(),
                      req.method.c_str(), req.target.c_str(), res.status, res.body.size(), ms,
                      requestGenerated ? " generated" : "");
        std::fputs(line, stdout);
        std::fflush(stdout);
    });
}

TileServer::~TileServer() = default;

void TileServer::ReadPlanetParams() {
    for (const planet::PlanetInfo& info : planet::PlanetTable::All()) {
        const planet::PlanetTileSpec& spec = planet::TileSpec(info.Id);
        PlanetState& state = planets[planet::PlanetTable::IndexOf(info.Id)];
        if (const std::optional<BakeParams> params = BakeState::ReadParams(tree.StatePath(spec))) {
            state.maxLod = params->maxLod;
            state.tileSize = params->tileSize;
            continue;
        }
        std::ifstream in(tree.HeadersPath(spec), std::ios::binary);
        int32_t header[2] = {0, 0};
        if (in.read(reinterpret_cast<char*>(header), sizeof(header)) &&
            header[0] == planet::SectorFileCache::FILE_VERSION && header[1] >= planet::SERVER_LEVEL_OFFSET &&
            header[1] <= 38) {
            state.maxLod = header[1];
        }
    }
}

int TileServer::Bind() {
    int port = options.port;
    if (port == 0) {
        port = http->bind_to_any_port(options.host);
        if (port <= 0) {
            throw std::runtime_error("cannot listen on " + options.host);
        }
    } else if (!http->bind_to_port(options.host, port)) {
        throw std::runtime_error("cannot listen on " + options.host + ":" + std::to_string(port) +
                                 " (is another server using it?)");
    }
    // Listening again on a listening socket only changes its backlog.
    if (::listen(http->ListeningSocket(), LISTEN_BACKLOG) != 0) {
        throw std::runtime_error(std::string("cannot raise the listen backlog: ") + std::strerror(errno));
    }
    return port;
}

void TileServer::Run() {
    if (!stopRequested) {
        http->listen_after_bind();
    }
}

void TileServer::Stop() {
    stopRequested = true;
    http->stop();
}

TileServer::Answer TileServer::ServeFile(const std::string& path, const char* contentType) {
    Answer answer;
    std::error_code error;
    const std::string real = std::filesystem::canonical(path, error).string();
    if (error) {
        answer.body = "not found\n";
        return answer;
    }
    if (!real.starts_with(canonicalRoot + "/")) {
        answer.status = 403;
        answer.body = "outside the root\n";
        return answer;
    }
    std::ifstream in(real, std::ios::binary);
    if (!in) {
        answer.body = "not found\n";
        return answer;
    }
    answer.body.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    answer.status = 200;
    answer.contentType = contentType;
    return answer;
}

TileServer::Answer TileServer::Handle(const std::string& path) {
    Answer answer;
    if (LeavesRoot(path)) {
        answer.status = 403;
        answer.body = "outside the root\n";
        return answer;
    }
    const std::optional<TreePath> parsed = ParseTreePath(path);
    if (!parsed) {
        answer.body = "not a tile\n";
        return answer;
    }
    const planet::PlanetTileSpec& spec = planet::TileSpec(parsed->planet);
    if (parsed->kind == TreePath::Kind::Headers) {
        return ServeFile(tree.HeadersPath(spec), "application/octet-stream");
    }
    const PlanetState& state = planets[planet::PlanetTable::IndexOf(parsed->planet)];
    if (!spec.Layers()[static_cast<size_t>(parsed->layer)] ||
        parsed->key.lod > planet::DeepestTexturedLod(state.maxLod)) {
        answer.body = "not a tile of this planet\n";
        return answer;
    }
    const std::string file = tree.TilePath(spec, parsed->layer, parsed->key);
    std::error_code error;
    if (std::filesystem::exists(file, error) || options.sources.empty()) {
        return ServeFile(file, "image/jpeg");
    }
    return Generate(parsed->planet, parsed->layer, parsed->key);
}

TileServer::Answer TileServer::Generate(planet::SourceID kind, int32_t layer, const planet::SectorKey& key) {
    const planet::PlanetTileSpec& spec = planet::TileSpec(kind);
    PlanetState& state = planets[planet::PlanetTable::IndexOf(kind)];
    std::call_once(state.loadOnce, [&] {
        try {
            state.sources =
                std::make_unique<planet::PlanetSources>(planet::PlanetSources::Load(kind, options.sources));
            state.baker = std::make_unique<planet::SectorTileBaker>(*state.sources, state.tileSize);
            tree.CreateFolders(spec);
        } catch (const std::exception& e) {
            state.loadError = e.what();
        }
    });
    Answer answer;
    if (!state.baker) {
        std::fprintf(stderr, "planet-tiles serve: cannot generate %s tiles: %s\n", spec.Name().c_str(),
                     state.loadError.c_str());
        answer.body = "cannot generate: " + state.loadError + "\n";
        return answer;
    }
    thread_local planet::SectorTiles tiles;
    thread_local planet::JpegEncoder encoder;
    // A uniform layer has no tile: the headers file flags it and the viewer never asks for it.
    if (!planet::IsLayerPresent(layer, true, state.baker->Classify(key))) {
        answer.body = "uniform layer: no tile\n";
        return answer;
    }
    planet::SectorLayerSet want{};
    want[static_cast<size_t>(layer)] = true;
    state.baker->Bake(key, want, tiles);
    std::vector<uint8_t> bytes;
    TileTree::EncodeLayer(layer, tiles, encoder, bytes);
    try {
        TileTree::WriteFileAtomic(tree.TilePath(spec, layer, key), bytes);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "planet-tiles serve: cannot keep the tile: %s\n", e.what());
    }
    answer.status = 200;
    answer.contentType = "image/jpeg";
    answer.body.assign(bytes.begin(), bytes.end());
    answer.generated = true;
    return answer;
}

}  // namespace tiles
