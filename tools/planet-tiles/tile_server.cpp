#include "planet-tiles/tile_server.h"

#include "data/sector_file.h"
#include "data/tile_levels.h"
#include "planet-tiles/bake/jpeg_encoder.h"
#include "planet-tiles/accept_encoding.h"
#include "planet-tiles/bake_state.h"
#include "planet-tiles/file_validators.h"
#include "planet-tiles/header_tokens.h"
#include "planet-tiles/request_log.h"
#include "planet-tiles/worker_pool.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <microhttpd.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <thread>

namespace tiles {

namespace {

using Clock = ConnectionWatch::Clock;
using Phase = ConnectionWatch::Phase;

// How often the deadlines are looked at.
constexpr std::chrono::milliseconds WATCH_INTERVAL{250};
// Descriptors kept back from connections for the files being sent, the log and the sources.
constexpr rlim_t RESERVED_DESCRIPTORS = 64;

// A path that names a parent folder anywhere, or bytes no tree name has, is an attempt to leave the root.
bool LeavesRoot(std::string_view path) {
    if (path.find('\0') != std::string_view::npos || path.find('\\') != std::string_view::npos) {
        return true;
    }
    // Whole segments are compared, so "/a/../b" is refused while "/a/..b" passes. The bound
    // includes path.size(), so the empty segment after a trailing slash ends the loop through the
    // npos break.
    size_t start = 0;
    while (start <= path.size()) {
        const size_t slash = path.find('/', start);
        const std::string_view segment =
            path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
        if (segment == "..") {
            return true;
        }
        if (slash == std::string_view::npos) {
            break;
        }
        start = slash + 1;
    }
    return false;
}

// Whether the request target's path (before any query) holds an encoded NUL: the library decodes the path
// into a C string, which would end there and name another file.
bool EncodesNul(std::string_view target) {
    return target.substr(0, target.find('?')).find("%00") != std::string_view::npos;
}

// What a browser needs to be told a page's file is: a module it compiles must come as application/wasm.
const char* WebContentType(std::string_view file) {
    struct Type {
        std::string_view extension;
        const char* contentType;
    };
    static constexpr Type TYPES[] = {
        {".html", "text/html; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"},
        {".mjs", "text/javascript; charset=utf-8"},
        {".wasm", "application/wasm"},
        {".json", "application/json"},
        {".css", "text/css; charset=utf-8"},
        {".png", "image/png"},
        {".jpg", "image/jpeg"},
        {".jpeg", "image/jpeg"},
        {".svg", "image/svg+xml"},
        {".ico", "image/x-icon"},
        {".ttf", "font/ttf"},
        {".txt", "text/plain; charset=utf-8"},
    };
    // The match is case-sensitive and needs something before the extension: "a.html" is a page,
    // but a file named just ".html" falls through to application/octet-stream.
    for (const Type& type : TYPES) {
        if (file.size() > type.extension.size() && file.ends_with(type.extension)) {
            return type.contentType;
        }
    }
    return "application/octet-stream";
}

// Raises the open-file limit as far as allowed; returns how many connections it leaves room for, each of
// which may hold a file open while it is sent.
unsigned ConnectionCapacity() {
    rlimit limit{};
    // When the limit cannot be read, a fixed number of connections is assumed.
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) {
        return 512;
    }
    // The soft limit may go up to the hard one without privileges. It is read again afterwards, so
    // a refused raise counts with the value really in force.
    if (limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
        ::getrlimit(RLIMIT_NOFILE, &limit);
    }
    // Two descriptors are counted per connection, its socket and a file. A limit of 1024 leaves
    // 960 and so 480 connections; a limit of 128 or less is counted as 64 usable, giving 32. The
    // cap of 1 << 20 also keeps an unlimited value within unsigned.
    const rlim_t usable = limit.rlim_cur > 2 * RESERVED_DESCRIPTORS ? limit.rlim_cur - RESERVED_DESCRIPTORS
                                                                    : RESERVED_DESCRIPTORS;
    return static_cast<unsigned>(std::min<rlim_t>(usable / 2, 1u << 20));
}

int OpenListener(const sockaddr* address, socklen_t length, bool shared, int backlog) {
    const int fd = ::socket(address->sa_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return -1;
    }
    int yes = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    if ((shared && ::setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &yes, sizeof(yes)) != 0) ||
        ::bind(fd, address, length) != 0 || (backlog > 0 && ::listen(fd, backlog) != 0)) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

// `count` non-blocking listening sockets on host:port, one per I/O thread, among which the kernel spreads
// new connections: no thread is woken for a connection another one takes. A port that another server
// holds must fail to bind rather than be shared, so it is first bound alone for a moment.
std::vector<int> ListenGroup(const std::string& host, int port, int backlog, unsigned count) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    if (const int error = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found); error != 0) {
        throw std::runtime_error("cannot listen on " + host + ": " + ::gai_strerror(error));
    }
    std::string reason = "no address";
    std::vector<int> fds;
    for (addrinfo* a = found; a != nullptr && fds.empty(); a = a->ai_next) {
        if (port != 0) {
            const int alone = OpenListener(a->ai_addr, a->ai_addrlen, false, 0);
            if (alone < 0) {
                reason = std::strerror(errno);
                continue;
            }
            ::close(alone);
        }
        const int first = OpenListener(a->ai_addr, a->ai_addrlen, true, backlog);
        if (first < 0) {
            reason = std::strerror(errno);
            continue;
        }
        fds.push_back(first);
        // The others on the port the first one got, which port 0 leaves to the system.
        sockaddr_storage bound{};
        socklen_t length = sizeof(bound);
        ::getsockname(first, reinterpret_cast<sockaddr*>(&bound), &length);
        while (fds.size() < count) {
            const int fd = OpenListener(reinterpret_cast<sockaddr*>(&bound), length, true, backlog);
            if (fd < 0) {
                reason = std::strerror(errno);
                for (const int open : fds) {
                    ::close(open);
                }
                fds.clear();
                break;
            }
            fds.push_back(fd);
        }
    }
    ::freeaddrinfo(found);
    if (fds.empty()) {
        throw std::runtime_error(
            "cannot listen on " + host + ":" + service + ": " + reason +
            (reason == std::strerror(EADDRINUSE) ? " (is another server using it?)" : ""));
    }
    return fds;
}

// Asks the kernel which port the socket has, as a requested port of 0 lets the kernel pick one.
// Both address families keep the port in network byte order.
int BoundPort(int fd) {
    sockaddr_storage address{};
    socklen_t length = sizeof(address);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    return address.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6*>(&address)->sin6_port)
                                         : ntohs(reinterpret_cast<sockaddr_in*>(&address)->sin_port);
}

// Writes nothing for a null address or a family other than IPv4 and IPv6, so the "-" that a
// connection starts with stays in the log line.
void FormatAddress(const sockaddr* address, char* out, size_t size) {
    if (address == nullptr) {
        return;
    }
    if (address->sa_family == AF_INET) {
        ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, out,
                    static_cast<socklen_t>(size));
    } else if (address->sa_family == AF_INET6) {
        ::inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr, out,
                    static_cast<socklen_t>(size));
    }
}

}  // namespace

// A connection and the request it is on: one at a time, as HTTP/1.1 answers in order.
struct TileServer::Connection : ConnectionWatch::Connection {
    char remote[INET6_ADDRSTRLEN] = "-";
    char method[8] = "";
    std::string target;  // as the client sent it, with its query
    Clock::time_point start;
    int status = 0;  // 0 until answered
    uint64_t bytes = 0;
    bool generated = false;
    bool headersDone = false;
    bool corked = false;  // and kept alive: uncorked once answered
    // While a worker makes its tile, the connection waits aside; `made` holds the result when it resumes.
    bool making = false;
    // Set by the worker, or by OnRequest when the pool refuses the job, before the connection is
    // resumed; the next OnRequest call then answers from `made`.
    bool ready = false;
    Made made;
};

// The library's callbacks, as members of the server.
struct TileServer::Callbacks {
    static MHD_Result MayConnect(void* cls, const sockaddr* address, socklen_t) {
        auto* self = static_cast<TileServer*>(cls);
        char remote[INET6_ADDRSTRLEN] = "-";
        FormatAddress(address, remote, sizeof(remote));
        return self->clients.MayOpen(remote) ? MHD_YES : MHD_NO;
    }

    static void OnConnection(void* cls, MHD_Connection* mc, void** socketContext,
                             MHD_ConnectionNotificationCode code) {
        auto* self = static_cast<TileServer*>(cls);
        if (code == MHD_CONNECTION_NOTIFY_STARTED) {
            auto* c = new Connection();
            const MHD_ConnectionInfo* fd = MHD_get_connection_info(mc, MHD_CONNECTION_INFO_CONNECTION_FD);
            const MHD_ConnectionInfo* address =
                MHD_get_connection_info(mc, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
            FormatAddress(address != nullptr ? address->client_addr : nullptr, c->remote, sizeof(c->remote));
            self->watch.Add(*c, fd != nullptr ? fd->connect_fd : -1, Clock::now());
            self->clients.Opened(c->remote);
            *socketContext = c;
        } else if (code == MHD_CONNECTION_NOTIFY_CLOSED && *socketContext != nullptr) {
            auto* c = static_cast<Connection*>(*socketContext);
            self->watch.Remove(*c);
            self->clients.Closed(c->remote);
            delete c;
            *socketContext = nullptr;
        }
    }

    // The request line has arrived; the headers may still be on their way.
    static void* OnRequestLine(void*, const char* uri, MHD_Connection* mc) {
        // Fetches the Connection that OnConnection stored. The pointer returned below becomes the
        // request context that OnRequest and OnCompleted receive.
        const MHD_ConnectionInfo* info = MHD_get_connection_info(mc, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
        auto* c = static_cast<Connection*>(info != nullptr ? info->socket_context : nullptr);
        if (c == nullptr) {
            return nullptr;
        }
        const Clock::time_point now = Clock::now();
        c->start = now;
        c->target.assign(uri);
        // The object outlives a request on a kept-alive connection, so what the previous one left
        // has to be cleared here.
        c->status = 0;
        c->bytes = 0;
        c->generated = false;
        c->headersDone = false;
        // A new connection's first request keeps the deadline it had from connecting.
        if (c->phase.load(std::memory_order_relaxed) == Phase::Connected) {
            c->phase.store(Phase::Headers, std::memory_order_release);
        } else {
            // A later request on the same connection gets a fresh deadline for its headers,
            // counted from its request line.
            c->Enter(Phase::Headers, now);
        }
        return c;
    }

    static MHD_Result OnRequest(void* cls, MHD_Connection* mc, const char* url, const char* method,
                                const char*, const char*, size_t* uploadSize, void** requestContext) {
        auto* self = static_cast<TileServer*>(cls);
        auto* c = static_cast<Connection*>(*requestContext);
        if (c == nullptr) {
            return MHD_NO;
        }
        // The first call comes with the headers; answering then would close the connection, as the
        // library cannot know yet that no body follows.
        if (!c->headersDone) {
            c->headersDone = true;
            std::snprintf(c->method, sizeof(c->method), "%s", method);
            c->Enter(Phase::Answering, Clock::now());
            return MHD_YES;
        }
        if (*uploadSize != 0) {
            *uploadSize = 0;  // a body is read and dropped; the answer follows at its end
            return MHD_YES;
        }
        if (c->ready) {
            c->ready = false;
            c->making = false;
            return self->Answer(mc, *c) == 0 ? MHD_YES : MHD_NO;
        }
        const std::string_view verb = method;
        if (verb != MHD_HTTP_METHOD_GET && verb != MHD_HTTP_METHOD_HEAD) {
            c->made.status = MHD_HTTP_METHOD_NOT_ALLOWED;
            c->made.text = "only GET and HEAD\n";
            return self->Answer(mc, *c) == 0 ? MHD_YES : MHD_NO;
        }
        if (EncodesNul(c->target)) {
            c->made.status = MHD_HTTP_BAD_REQUEST;
            c->made.text = "a NUL in the path\n";
            return self->Answer(mc, *c) == 0 ? MHD_YES : MHD_NO;
        }
        Route route = self->Resolve(url);
        if (route.make) {
            c->making = true;
            MHD_suspend_connection(mc);
            const TreePath tile = route.tile;
            const bool taken = self->makers->Submit([self, c, mc, tile](bool stopping) {
                if (stopping) {
                    c->made.status = MHD_HTTP_SERVICE_UNAVAILABLE;
                    c->made.text = "stopping\n";
                } else {
                    self->Make(tile, c->made);
                }
                c->ready = true;
                MHD_resume_connection(mc);
            });
            if (!taken) {
                c->made.status = MHD_HTTP_SERVICE_UNAVAILABLE;
                c->made.text = "stopping\n";
                c->ready = true;
                MHD_resume_connection(mc);
            }
            return MHD_YES;
        }
        std::optional<FileValidators> validators;
        if (route.page && route.fd >= 0) {
            self->ChooseCoding(
                route, MHD_lookup_connection_value(mc, MHD_HEADER_KIND, MHD_HTTP_HEADER_ACCEPT_ENCODING));
            validators.emplace(route.file, std::time(nullptr), route.coding);
            if (validators->NotModified(
                    MHD_lookup_connection_value(mc, MHD_HEADER_KIND, MHD_HTTP_HEADER_IF_NONE_MATCH),
                    MHD_lookup_connection_value(mc, MHD_HEADER_KIND, MHD_HTTP_HEADER_IF_MODIFIED_SINCE))) {
                route.status = MHD_HTTP_NOT_MODIFIED;
            }
        }
        MHD_Response* response = nullptr;
        if (route.fd >= 0) {
            // From the file descriptor, so the library sends it with sendfile. A 304 keeps the file's
            // response too: the library sends its headers only, with the length a 200 would have, and
            // closes the file with the response as always.
            response = MHD_create_response_from_fd(static_cast<size_t>(route.file.size), route.fd);
            if (route.status == MHD_HTTP_OK) {
                // Corked until the answer is complete, so the headers leave with the file's bytes instead
                // of in a packet of their own.
                int on = 1;
                const bool corked = ::setsockopt(c->fd, IPPROTO_TCP, TCP_CORK, &on, sizeof(on)) == 0;
                // A connection the client closes after this answer is flushed by its end; only one kept
                // alive needs the cork off again, or the answer's last segment would wait for the cork's
                // timer.
                c->corked = corked && !ListHasToken(MHD_lookup_connection_value(mc, MHD_HEADER_KIND,
                                                                                MHD_HTTP_HEADER_CONNECTION),
                                                    "close");
                c->bytes = route.file.size;
            }
        } else {
            response = MHD_create_response_from_buffer(std::strlen(route.text), const_cast<char*>(route.text),
                                                       MHD_RESPMEM_PERSISTENT);
            route.contentType = "text/plain";
            c->bytes = std::strlen(route.text);
        }
        if (response == nullptr) {
            if (route.fd >= 0) {
                ::close(route.fd);
            }
            return MHD_NO;
        }
        if (route.status != MHD_HTTP_NOT_MODIFIED) {
            MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, route.contentType);
        }
        if (validators) {
            // Kept but asked about every time: a rebuilt page is taken at once, an unchanged one costs a 304.
            MHD_add_response_header(response, MHD_HTTP_HEADER_ETAG, validators->EntityTag());
            MHD_add_response_header(response, MHD_HTTP_HEADER_LAST_MODIFIED, validators->LastModified());
            MHD_add_response_header(response, MHD_HTTP_HEADER_CACHE_CONTROL, "no-cache");
            // Caches keep one copy per coding.
            MHD_add_response_header(response, MHD_HTTP_HEADER_VARY, MHD_HTTP_HEADER_ACCEPT_ENCODING);
            if (route.coding != nullptr) {
                MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_ENCODING, route.coding);
            }
        }
        c->status = route.status;
        const MHD_Result queued = MHD_queue_response(mc, static_cast<unsigned>(route.status), response);
        MHD_destroy_response(response);
        return queued;
    }

    // Runs when a request ends, whether it was answered in full or broken off.
    static void OnCompleted(void* cls, MHD_Connection*, void** requestContext, MHD_RequestTerminationCode) {
        auto* self = static_cast<TileServer*>(cls);
        auto* c = static_cast<Connection*>(*requestContext);
        if (c == nullptr) {
            return;
        }
        *requestContext = nullptr;
        const Clock::time_point now = Clock::now();
        // A request that ended before an answer was chosen has status 0 and leaves no log line.
        if (c->status != 0) {
            const double ms = std::chrono::duration<double, std::milli>(now - c->start).count();
            char line[1200];
            const int n =
                std::snprintf(line, sizeof(line), "%s %s %.900s %d %llu %.2fms%s\n", c->remote, c->method,
                              c->target.c_str(), c->status, static_cast<unsigned long long>(c->bytes), ms,
                              c->generated ? " generated" : "");
            if (n > 0) {
                // snprintf returns the length it wanted, not what it stored, so the length is cut
                // to the buffer. The target is already limited to 900 characters, which leaves
                // room for the other fields.
                self->log->Write(std::string_view(line, std::min(static_cast<size_t>(n), sizeof(line) - 1)));
            }
        }
        // Taking the cork off sends the last, partly filled packet at once. Left on, it would hold
        // back the end of the answer and affect the next one on this connection.
        if (c->corked) {
            int off = 0;
            ::setsockopt(c->fd, IPPROTO_TCP, TCP_CORK, &off, sizeof(off));
            c->corked = false;
        }
        // From here the keep-alive deadline runs until the next request line.
        c->Enter(Phase::Idle, now);
    }
};

TileServer::TileServer(ServeOptions options_)
    : options(std::move(options_)),
      tree(options.root),
      relative("."),
      rootFolder(options.root),
      clients(std::max(1, options.maxPerClient)) {
    if (!options.web.empty()) {
        webFolder = std::make_unique<RootFolder>(options.web);
    }
    ReadPlanetParams();
}

// Also covers a server that was bound but never run. After Run, most of StopServing finds its work
// done, though the worker pool is told to stop a second time.
TileServer::~TileServer() {
    Stop();
    StopServing();
}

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
            header[0] == planet::SectorFile::FILE_VERSION && header[1] >= planet::SERVER_LEVEL_OFFSET &&
            header[1] <= 38) {
            state.maxLod = header[1];
        }
    }
}

int TileServer::Bind() {
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const unsigned ioThreads = options.threads > 0 ? static_cast<unsigned>(options.threads) : cores;
    listenFds = ListenGroup(options.host, options.port, LISTEN_BACKLOG, ioThreads);
    log = std::make_unique<RequestLog>(STDOUT_FILENO);
    makers = std::make_unique<WorkerPool>(static_cast<int>(cores));
    // One library instance per I/O thread, each on its own listening socket, keeping what it accepted. A
    // client past its share, or a server out of descriptors, is closed at once.
    unsigned flags = static_cast<unsigned>(MHD_USE_EPOLL_INTERNAL_THREAD) |
                     static_cast<unsigned>(MHD_ALLOW_SUSPEND_RESUME);
    // With a certificate every connection is TLS (the library's GnuTLS); the PEM texts live in `options`
    // as long as the daemons.
    std::vector<MHD_OptionItem> tls;
    if (!options.tlsCertificate.empty() || !options.tlsKey.empty()) {
        if (options.tlsCertificate.empty() || options.tlsKey.empty()) {
            throw std::runtime_error("HTTPS needs both a certificate and its key");
        }
        if (MHD_is_feature_supported(MHD_FEATURE_TLS) != MHD_YES) {
            throw std::runtime_error("this libmicrohttpd was built without TLS");
        }
        flags |= static_cast<unsigned>(MHD_USE_TLS);
        tls.push_back({MHD_OPTION_HTTPS_MEM_CERT, 0, const_cast<char*>(options.tlsCertificate.c_str())});
        tls.push_back({MHD_OPTION_HTTPS_MEM_KEY, 0, const_cast<char*>(options.tlsKey.c_str())});
    }
    tls.push_back({MHD_OPTION_END, 0, nullptr});
    const unsigned perThread = std::max(1u, ConnectionCapacity() / static_cast<unsigned>(listenFds.size()));
    for (const int fd : listenFds) {
        MHD_Daemon* daemon = MHD_start_daemon(
            flags, 0, &Callbacks::MayConnect, this, &Callbacks::OnRequest, this, MHD_OPTION_LISTEN_SOCKET, fd,
            MHD_OPTION_CONNECTION_LIMIT, perThread, MHD_OPTION_CONNECTION_MEMORY_LIMIT, CONNECTION_MEMORY,
            MHD_OPTION_CONNECTION_TIMEOUT, static_cast<unsigned>(KEEP_ALIVE_TIMEOUT.count()),
            MHD_OPTION_NOTIFY_CONNECTION, &Callbacks::OnConnection, this, MHD_OPTION_URI_LOG_CALLBACK,
            &Callbacks::OnRequestLine, this, MHD_OPTION_NOTIFY_COMPLETED, &Callbacks::OnCompleted, this,
            MHD_OPTION_ARRAY, tls.data(), MHD_OPTION_END);
        if (daemon == nullptr) {
            const int error = errno;
            StopServing();
            // The library takes a certificate or key it cannot read without saying why.
            throw std::runtime_error(std::string("cannot start serving: ") +
                                     (tls.size() > 1 ? "the certificate or key is not usable PEM, or " : "") +
                                     std::strerror(error));
        }
        daemons.push_back(daemon);
    }
    if (!options.sources.empty()) {
        preparer = std::thread([this] { PrepareAll(); });
    }
    return BoundPort(listenFds.front());
}

void TileServer::Run() {
    std::unique_lock lock(stopMutex);
    // The flag is tested before the first wait, so a Stop that came earlier ends Run at once. Each
    // pass waits for Stop or for 250 ms, so an overdue connection is shut down up to about that
    // much late.
    while (!stopRequested) {
        stopWake.wait_for(lock, WATCH_INTERVAL);
        watch.ShutDownOverdue(Clock::now());
    }
    // Released before the teardown, so that a Stop from another thread does not have to wait until
    // all connections are closed.
    lock.unlock();
    StopServing();
}

void TileServer::StopServing() {
    // Every connection waiting for its tile is answered before the library may stop.
    if (makers) {
        makers->Stop();
    }
    // Its last line goes to the log, which ends below.
    if (preparer.joinable()) {
        preparer.join();
    }
    for (MHD_Daemon* daemon : daemons) {
        MHD_stop_daemon(daemon);
    }
    daemons.clear();
    for (const int fd : listenFds) {
        ::close(fd);
    }
    listenFds.clear();
    log.reset();
}

void TileServer::Stop() {
    {
        // Changed under the mutex, so the notification cannot fall between Run's test of the flag
        // and its wait.
        std::lock_guard lock(stopMutex);
        stopRequested = true;
    }
    stopWake.notify_all();
}

// Turns the outcome of opening a file into a Route. On success the open descriptor goes with it,
// and whoever receives the Route must pass it on or close it.
TileServer::Route TileServer::ServeFile(const RootFolder& folder, const std::string& path,
                                        const char* contentType) const {
    Route route;
    switch (folder.OpenFile(path, route.fd, route.file)) {
        case RootFolder::Open::Ok:
            route.status = 200;
            route.contentType = contentType;
            break;
        case RootFolder::Open::Outside:
            route.status = 403;
            route.text = "outside the root\n";
            break;
        case RootFolder::Open::Failed:
            route.status = 500;
            route.text = "cannot read\n";
            break;
        // Both keep the Route's defaults, a 404 with "not found"; Resolve relies on this status to
        // decide whether to make a tile.
        case RootFolder::Open::Missing:
        case RootFolder::Open::NotAFile:
            break;
    }
    return route;
}

TileServer::Route TileServer::ServeWebFile(std::string_view path) const {
    std::string file = ".";
    file.append(path);
    if (file.back() == '/') {
        file += "index.html";
    }
    Route route = ServeFile(*webFolder, file, WebContentType(file));
    route.page = true;
    route.pageFile = std::move(file);
    return route;
}

void TileServer::ChooseCoding(Route& route, const char* acceptEncoding) const {
    struct Copy {
        const char* coding;
        const char* suffix;
    };
    // Brotli first: it makes the smaller copy of the same file.
    static constexpr Copy COPIES[] = {{"br", ".br"}, {"gzip", ".gz"}};
    for (const Copy& copy : COPIES) {
        if (!AcceptsCoding(acceptEncoding, copy.coding)) {
            continue;
        }
        int fd = -1;
        RootFolder::FileInfo info;
        if (webFolder->OpenFile(route.pageFile + copy.suffix, fd, info) != RootFolder::Open::Ok) {
            continue;
        }
        // A copy older than its file is left from an earlier build: the file itself is sent instead.
        if (info.modifiedNs < route.file.modifiedNs) {
            ::close(fd);
            continue;
        }
        ::close(route.fd);
        route.fd = fd;
        route.file = info;
        route.coding = copy.coding;
        return;
    }
}

// Decides from the path alone what a request gets. Paths leaving the root are refused before
// anything is opened, and names that do not parse as part of the tree go to the web folder if
// there is one.
TileServer::Route TileServer::Resolve(const char* path) const {
    Route route;
    if (LeavesRoot(path)) {
        route.status = 403;
        route.text = "outside the root\n";
        return route;
    }
    const std::optional<TreePath> parsed = ParseTreePath(path);
    if (!parsed) {
        if (webFolder) {
            return ServeWebFile(path);
        }
        route.text = "not a tile\n";
        return route;
    }
    const planet::PlanetTileSpec& spec = planet::TileSpec(parsed->planet);
    if (parsed->kind == TreePath::Kind::Headers) {
        return ServeFile(rootFolder, relative.HeadersPath(spec), "application/octet-stream");
    }
    const PlanetState& state = planets[planet::PlanetTable::IndexOf(parsed->planet)];
    // Refused before any file is looked up, so a layer the planet lacks or a level that is too
    // deep never costs a bake.
    if (!spec.Layers()[static_cast<size_t>(parsed->layer)] ||
        parsed->key.lod > planet::DeepestTexturedLod(state.maxLod)) {
        route.text = "not a tile of this planet\n";
        return route;
    }
    const std::string file = relative.TilePath(spec, parsed->layer, parsed->key);
    route = ServeFile(rootFolder, file, "image/jpeg");
    // Only a plain 404 leads to baking; a 403 or 500 is passed on as it is. The folder is checked
    // here because Make will write the new tile to this same path.
    if (route.status == 404 && !options.sources.empty() && !rootFolder.FolderLeaves(file)) {
        route.make = true;
        route.tile = *parsed;
    }
    return route;
}

TileServer::PlanetState& TileServer::Prepared(planet::SourceID planet) {
    PlanetState& state = planets[planet::PlanetTable::IndexOf(planet)];
    std::call_once(state.loadOnce, [&] {
        try {
            state.imagery =
                planet::PlanetImagery::Load(planet, options.sources, state.tileSize, options.detail);
        } catch (const std::exception& e) {
            state.loadError = e.what();
        }
    });
    return state;
}

void TileServer::PrepareAll() {
    const Clock::time_point start = Clock::now();
    // One thread per planet: each load is mostly one decoder after another, its filters use every core.
    std::vector<std::thread> loads;
    for (const planet::PlanetInfo& info : planet::PlanetTable::All()) {
        loads.emplace_back([this, id = info.Id] { Prepared(id); });
    }
    for (std::thread& load : loads) {
        load.join();
    }
    std::string line = "planet-tiles serve: sources ready in ";
    char seconds[32];
    std::snprintf(seconds, sizeof(seconds), "%.1f s",
                  std::chrono::duration<double>(Clock::now() - start).count());
    line += seconds;
    std::string missing;
    for (const planet::PlanetInfo& info : planet::PlanetTable::All()) {
        if (!planets[planet::PlanetTable::IndexOf(info.Id)].imagery) {
            missing += (missing.empty() ? "" : ", ") + planet::TileSpec(info.Id).Name();
        }
    }
    if (!missing.empty()) {
        line += " (none for " + missing + ": their missing tiles are not made)";
    }
    line += "\n";
    log->Write(line);
}

void TileServer::Make(const TreePath& tile, Made& made) {
    const planet::PlanetTileSpec& spec = planet::TileSpec(tile.planet);
    PlanetState& state = Prepared(tile.planet);
    made.status = 404;
    made.bytes.clear();
    if (!state.imagery) {
        std::fprintf(stderr, "planet-tiles serve: cannot generate %s tiles: %s\n", spec.Name().c_str(),
                     state.loadError.c_str());
        made.text = "cannot generate: " + state.loadError + "\n";
        return;
    }
    thread_local planet::SectorTiles tiles;
    thread_local planet::JpegEncoder encoder;
    // A uniform layer has no tile: the headers file flags it and the viewer never asks for it.
    planet::PlanetImagery::SectorBaker bakers(*state.imagery);
    const planet::SectorTileBaker& baker = bakers.For(tile.key);
    if (!planet::IsLayerPresent(tile.layer, true, baker.Classify(tile.key))) {
        made.text = "uniform layer: no tile\n";
        return;
    }
    planet::SectorLayerSet want{};
    want[static_cast<size_t>(tile.layer)] = true;
    baker.Bake(tile.key, want, tiles);
    TileTree::EncodeLayer(tile.layer, tiles, encoder, made.bytes);
    try {
        rootFolder.WriteFileAtomic(relative.TilePath(spec, tile.layer, tile.key), made.bytes);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "planet-tiles serve: cannot keep the tile: %s\n", e.what());
    }
    made.status = 200;
}

// Queues the answer a worker made or a short text; 0 on success.
int TileServer::Answer(MHD_Connection* mc, Connection& c) {
    // Status 200 marks a baked image in `bytes`; for any other status the answer is `text`.
    const bool image = c.made.status == 200;
    // Copied, because `made` belongs to the connection and is overwritten by later requests, while
    // the response has a lifetime of its own.
    MHD_Response* response =
        image
            ? MHD_create_response_from_buffer(c.made.bytes.size(), c.made.bytes.data(), MHD_RESPMEM_MUST_COPY)
            : MHD_create_response_from_buffer(c.made.text.size(), c.made.text.data(), MHD_RESPMEM_MUST_COPY);
    if (response == nullptr) {
        // OnRequest turns this into MHD_NO, which ends the connection.
        return -1;
    }
    MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, image ? "image/jpeg" : "text/plain");
    c.status = c.made.status;
    c.bytes = image ? c.made.bytes.size() : c.made.text.size();
    c.generated = image;
    const MHD_Result queued = MHD_queue_response(mc, static_cast<unsigned>(c.made.status), response);
    MHD_destroy_response(response);
    return queued == MHD_YES ? 0 : -1;
}

}  // namespace tiles
