// planet-tiles serve --web: a page and its tiles from one origin, run as a program on a small page folder
// and a tile tree of one headers file.

#include "e2e/e2e_support.h"
#include "support/temp_folder.h"

#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>

namespace planet {
namespace {

namespace fs = std::filesystem;
using e2e_testing::ReadText;
using e2e_testing::TileServer;

// A time with a fraction of a second, as a build leaves it: Tue, 05 Mar 2024 06:07:08.5 GMT.
constexpr std::time_t MODIFIED = 1709618828;
// Half a second is the value that tells dropping the fraction from rounding it: rounding would
// report 06:07:09, dropping it 06:07:08. It also leaves room to add 1000000 ns within the same
// second, as the changed-file test does.
constexpr long MODIFIED_NS = 500000000;

// The assertion returns from this helper alone, so a test goes on after a failed call, with the
// failure recorded.
void SetModified(const fs::path& file, std::time_t seconds, long nanoseconds) {
    // The first entry is the access time, the second the modification time; both get the same
    // value.
    const timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0) << file;
}

// Everything that came back for `requests` on one connection until the server closed it, so bytes an
// answer should not have are seen whatever its headers say.
// A connection to the server on loopback; -1 when refused.
int Connect(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof(to)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

std::string Exchange(int port, const std::string& requests, bool* closedByServer = nullptr) {
    const int fd = Connect(port);
    std::string got;
    if (fd >= 0 &&
        ::send(fd, requests.data(), requests.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(requests.size())) {
        pollfd wait{fd, POLLIN, 0};
        char buffer[4096];
        while (::poll(&wait, 1, 5000) == 1) {
            const ssize_t n = ::recv(fd, buffer, sizeof(buffer), 0);
            if (n <= 0) {
                if (closedByServer != nullptr) {
                    *closedByServer = n == 0;
                }
                break;
            }
            got.append(buffer, static_cast<size_t>(n));
        }
    }
    if (fd >= 0) {
        ::close(fd);
    }
    return got;
}

// `headers` is either empty or whole lines that each end in CRLF, because the blank line that ends
// the request follows directly. With `last` set the server is asked to close after answering,
// which lets Exchange finish without waiting for its timeout; without it, another request can be
// appended to the same string.
std::string Request(const std::string& method, const std::string& path, const std::string& headers,
                    bool last = true) {
    return method + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + headers +
           (last ? "Connection: close\r\n" : "") + "\r\n";
}

// The first answer in what came back; its body is all that followed its headers.
struct Answer {
    // Stays 0 when no complete header block came back, so a comparison with a real status fails.
    int status = 0;
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;

    // `name` must be in lower case, as Parse stores the names. A header that is absent gives an
    // empty string, which is how the tests check that one was not sent.
    std::string Header(const std::string& name) const {
        const auto found = headers.find(name);
        return found == headers.end() ? std::string() : found->second;
    }
};

// Splits at the first blank line: the status comes from fixed columns, the header lines are walked
// one by one, and the rest is the body. Content-Length is not consulted, so surplus bytes, or
// further answers on the same connection, end up in `body`.
Answer Parse(const std::string& got) {
    Answer answer;
    const size_t end = got.find("\r\n\r\n");
    // Twelve characters are the least that hold a status: "HTTP/1.1 " takes nine, then come the
    // three digits read below.
    if (got.size() < 12 || end == std::string::npos) {
        return answer;
    }
    answer.status = std::stoi(got.substr(9, 3));
    // Begins after the status line. The last header's CRLF is the one found at `end`, so `line`
    // then becomes end + 2 and the loop stops; an answer with no headers starts at that same value
    // and skips the loop.
    size_t line = got.find("\r\n") + 2;
    while (line < end) {
        const size_t next = got.find("\r\n", line);
        const std::string field = got.substr(line, next - line);
        const size_t colon = field.find(':');
        std::string name = field.substr(0, colon);
        for (char& ch : name) {
            ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        }
        // A name that occurs twice keeps its later value.
        answer.headers[name] = field.substr(field.find_first_not_of(' ', colon + 1));
        line = next + 2;
    }
    answer.body = got.substr(end + 4);
    return answer;
}

// Each test gets a fresh folder with a tile tree, a page folder and, beside both, a file that must
// not be served. The tests prepare their files, start the server on them and query it either
// through the HTTP client or through raw exchanges, where the exact bytes matter.
class WebServing : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(dir / "tree" / "earth");
        std::ofstream(dir / "tree" / "earth" / "Earth.cache") << "headers of a planet";
        fs::create_directories(dir / "page" / "assets" / "shaders");
        Write("page/index.html", "<!doctype html><title>page</title>");
        Write("page/planetview.js", "var Module = {};");
        // Bytes a text answer would mangle: a NUL and a high byte.
        Write("page/planetview.wasm", std::string("\0asm\x01\0\0\0\xff", 9));
        Write("page/planetview.data", "packed assets");
        Write("page/assets/planets.json", "{}");
        Write("page/assets/shaders/surface.frag", "void main() {}");
        Write("page/assets/index.html", "inner index");
        // It lies next to the page folder, not in it, so a request reaches it only by climbing out
        // with ".." or by following the link made below.
        Write("secret.txt", "secret");
        fs::create_symlink(dir / "secret.txt", dir / "page" / "link.html");
    }

    // Any folder in `name` must exist already. The temporary stream closes at the end of the
    // statement, so the bytes are in the file before the next step, and binary mode leaves them
    // unchanged.
    void Write(const std::string& name, const std::string& text) {
        std::ofstream(dir / name, std::ios::binary) << text;
    }

    // Runs the server on the tile tree, with the page folder only if `web` is set. A failed start
    // is recorded with the log but still returns the object, so the requests that follow fail in
    // turn.
    std::unique_ptr<TileServer> Start(bool web) {
        std::vector<std::string> options;
        if (web) {
            options = {"--web", (dir / "page").string()};
        }
        auto server = std::make_unique<TileServer>(dir / "tree", dir / "server.log", fs::path(), options);
        EXPECT_FALSE(server->Url().empty()) << server->Log();
        return server;
    }

    test_support::TempFolder folder{"web-serving"};
    // Must stay declared after `folder`: members are initialised in declaration order, and this
    // one reads the folder's path.
    const fs::path dir = folder.Path();
};

// Each row pairs a request path with the file whose bytes must come back. A query is not part of
// the file name, and a path ending in a slash gets that folder's index.html, at the top as well as
// in "/assets/".
TEST_F(WebServing, ThePageItsFilesAndTheTilesShareOneOrigin) {
    const std::unique_ptr<TileServer> server = Start(true);
    httplib::Client client("127.0.0.1", server->Port());
    // Without an answer within five seconds the read fails, and the ASSERT_TRUE on the result ends
    // the test.
    client.set_read_timeout(5);
    struct Case {
        const char* path;
        const char* file;  // under dir
        const char* contentType;
    };
    const Case cases[] = {
        {"/", "page/index.html", "text/html; charset=utf-8"},
        {"/index.html", "page/index.html", "text/html; charset=utf-8"},
        {"/planetview.js", "page/planetview.js", "text/javascript; charset=utf-8"},
        // Streaming compilation refuses a module of any other type.
        {"/planetview.wasm", "page/planetview.wasm", "application/wasm"},
        {"/planetview.data?v=3", "page/planetview.data", "application/octet-stream"},
        {"/assets/planets.json", "page/assets/planets.json", "application/json"},
        {"/assets/shaders/surface.frag", "page/assets/shaders/surface.frag", "application/octet-stream"},
        {"/assets/", "page/assets/index.html", "text/html; charset=utf-8"},
        // Tile tree names still come from the tile root.
        {"/earth/Earth.cache", "tree/earth/Earth.cache", "application/octet-stream"},
    };
    for (const Case& c : cases) {
        const httplib::Result r = client.Get(c.path);
        ASSERT_TRUE(r) << c.path;
        EXPECT_EQ(r->status, 200) << c.path;
        EXPECT_EQ(r->body, ReadText(dir / c.file)) << c.path;
        EXPECT_EQ(r->get_header_value("Content-Type"), c.contentType) << c.path;
    }
    EXPECT_EQ(server->Stop(), 0) << server->Log();
}

// Separates two refusals: 403 for a path or link that leads out of the page folder, whether its
// dots are plain or percent-encoded, and 404 for a name inside it that is not a file.
TEST_F(WebServing, PagePathsKeepTheTileRootsRules) {
    const std::unique_ptr<TileServer> server = Start(true);
    httplib::Client client("127.0.0.1", server->Port());
    client.set_read_timeout(5);
    struct Case {
        const char* path;
        int status;
    };
    const Case cases[] = {
        {"/missing.js", 404},
        {"/assets", 404},  // a folder is not a file
        {"/../secret.txt", 403},
        {"/assets/../../secret.txt", 403},
        {"/%2e%2e/secret.txt", 403},
        {"/link.html", 403},    // a symbolic link out of the folder
        {"//etc/passwd", 404},  // a doubled slash stays inside the folder
        // A tile name never falls through to the page folder.
        {"/earth/rgb/side0_lod8_x0_y0.raw.jpg", 404},
    };
    for (const Case& c : cases) {
        const httplib::Result r = client.Get(c.path);
        ASSERT_TRUE(r) << c.path;
        EXPECT_EQ(r->status, c.status) << c.path;
        // "secret" is both the whole content of the file outside and part of its name, so an error
        // text that repeats the requested path would fail here too.
        EXPECT_EQ(r->body.find("secret"), std::string::npos) << c.path;
    }
    EXPECT_EQ(server->Stop(), 0) << server->Log();
}

TEST_F(WebServing, AnEncodedNulInThePathIsABadRequest) {
    const std::unique_ptr<TileServer> server = Start(true);
    // Decoded, each would name a file the page holds, cut at the NUL.
    for (const char* path : {"/index.html%00.jpg", "/planetview.js%00", "/assets/planets.json%00/x",
                             "/earth/Earth.cache%00.js"}) {
        const Answer answer = Parse(Exchange(server->Port(), Request("GET", path, "")));
        EXPECT_EQ(answer.status, 400) << path;
        EXPECT_EQ(answer.body.find("page"), std::string::npos) << path;
    }
    EXPECT_EQ(Parse(Exchange(server->Port(), Request("GET", "/index.html", ""))).status, 200);
    EXPECT_EQ(server->Stop(), 0) << server->Log();
}

// The page files exist on disk as in the other tests; the server is just not told of their folder,
// so even "/" is an unknown name.
TEST_F(WebServing, WithoutAPageFolderOnlyTilesAreServed) {
    const std::unique_ptr<TileServer> server = Start(false);
    httplib::Client client("127.0.0.1", server->Port());
    client.set_read_timeout(5);
    for (const char* path : {"/", "/index.html", "/planetview.wasm"}) {
        const httplib::Result r = client.Get(path);
        ASSERT_TRUE(r) << path;
        EXPECT_EQ(r->status, 404) << path;
    }
    EXPECT_EQ(server->Stop(), 0) << server->Log();
}

TEST_F(WebServing, APageFolderThatIsNoFolderFailsToStart) {
    std::string out;
    // The program is run to its end here instead of through TileServer, because its exit code and
    // its output are what is judged. Port 0 lets the system pick a free port, so a busy one cannot
    // be the cause of the failure.
    const int code =
        e2e_testing::RunCommand(e2e_testing::PLANET_TILES + " serve --port 0 --root " +
                                    (dir / "tree").string() + " --web " + (dir / "no-such-page").string(),
                                &out);
    EXPECT_EQ(code, 1) << out;
    EXPECT_NE(out.find("no-such-page is not a folder"), std::string::npos) << out;
}

TEST_F(WebServing, PageFilesAreAnsweredByTheirValidators) {
    SetModified(dir / "page" / "planetview.js", MODIFIED, MODIFIED_NS);
    const std::unique_ptr<TileServer> server = Start(true);
    const std::string body = ReadText(dir / "page" / "planetview.js");
    const Answer first = Parse(Exchange(server->Port(), Request("GET", "/planetview.js", "")));
    ASSERT_EQ(first.status, 200);
    EXPECT_EQ(first.body, body);
    const std::string tag = first.Header("etag");
    ASSERT_GE(tag.size(), 7u) << tag;
    EXPECT_EQ(tag.front(), '"');
    EXPECT_EQ(tag.back(), '"');
    // Whole seconds, the fraction dropped: a date rounded up would claim a time the file never had.
    EXPECT_EQ(first.Header("last-modified"), "Tue, 05 Mar 2024 06:07:08 GMT");
    EXPECT_EQ(first.Header("cache-control"), "no-cache");

    const std::string untagged = tag.substr(1, tag.size() - 2);
    struct Case {
        const char* method;
        std::string headers;
        int status;
    };
    const Case cases[] = {
        {"GET", "If-None-Match: " + tag + "\r\n", 304},
        {"HEAD", "If-None-Match: " + tag + "\r\n", 304},
        {"GET", "If-None-Match: W/" + tag + "\r\n", 304},  // compared weakly
        {"GET", "If-None-Match: \"old\", W/\"older\",  " + tag + "\r\n", 304},
        {"GET", "If-None-Match: \"old\"\r\n", 200},
        {"GET", "If-None-Match: *\r\n", 304},
        {"GET", "If-None-Match: " + untagged + "\r\n", 200},  // not a tag without its quotes
        {"GET", "If-None-Match: \"" + untagged + "-1\"\r\n", 200},
        {"GET", "If-Modified-Since: Tue, 05 Mar 2024 06:07:08 GMT\r\n", 304},
        {"HEAD", "If-Modified-Since: Tue, 05 Mar 2024 06:07:08 GMT\r\n", 304},
        {"GET", "If-Modified-Since: Tue, 05 Mar 2024 06:07:07 GMT\r\n", 200},
        {"GET", "If-Modified-Since: Wed, 06 Mar 2024 00:00:00 GMT\r\n", 304},
        // The two older forms of the same date.
        {"GET", "If-Modified-Since: Tuesday, 05-Mar-24 06:07:08 GMT\r\n", 304},
        {"GET", "If-Modified-Since: Tue Mar  5 06:07:08 2024\r\n", 304},
        {"GET", "If-Modified-Since: yesterday\r\n", 200},
        {"GET", "If-Modified-Since: Tue, 05 Mar 2024 06:07:08 GMT and more\r\n", 200},
        {"GET", "If-Modified-Since: Tue, 05 Mar 2024 25:07:08 GMT\r\n", 200},
        // A date past the server's clock is no date the file can be compared with.
        {"GET", "If-Modified-Since: Fri, 01 Jan 2100 00:00:00 GMT\r\n", 200},
        // The tag decides alone where there is one.
        {"GET", "If-None-Match: \"old\"\r\nIf-Modified-Since: Wed, 06 Mar 2024 00:00:00 GMT\r\n", 200},
        {"GET", "If-None-Match: " + tag + "\r\nIf-Modified-Since: Tue, 05 Mar 2024 06:07:07 GMT\r\n", 304},
    };
    for (const Case& c : cases) {
        const Answer answer = Parse(Exchange(server->Port(), Request(c.method, "/planetview.js", c.headers)));
        const std::string what = std::string(c.method) + " with " + c.headers;
        EXPECT_EQ(answer.status, c.status) << what;
        EXPECT_EQ(answer.Header("etag"), tag) << what;
        EXPECT_EQ(answer.Header("cache-control"), "no-cache") << what;
        const bool full = c.status == 200 && std::string_view(c.method) == "GET";
        EXPECT_EQ(answer.body, full ? body : std::string()) << what;
        if (c.status == 304) {
            // A kept copy's type stays as it was; a length, if any, is the file's.
            EXPECT_EQ(answer.Header("content-type"), "") << what;
            const std::string length = answer.Header("content-length");
            EXPECT_TRUE(length.empty() || length == std::to_string(body.size())) << what << length;
        }
    }
    EXPECT_EQ(server->Stop(), 0) << server->Log();
}

TEST_F(WebServing, PageFilesGoCompressedToAClientThatAcceptsIt) {
    // The copies a build writes beside a file; the server sends them as they are.
    Write("page/planetview.js.gz", "gzip copy");
    Write("page/planetview.js.br", "brotli copy");
    for (const char* name : {"planetview.js", "planetview.js.gz", "planetview.js.br"}) {
        SetModified(dir / "page" / name, MODIFIED, MODIFIED_NS);
    }
    const std::unique_ptr<TileServer> server = Start(true);
    const std::string raw = ReadText(dir / "page" / "planetview.js");
    struct Case {
        const char* accept;  // nullptr: no Accept-Encoding
        const char* coding;  // "" for the file itself
    };
    const Case cases[] = {
        {nullptr, ""},
        {"gzip", "gzip"},
        {"gzip, deflate, br", "br"},
        {"br;q=0, gzip", "gzip"},
        {"gzip;q=0", ""},
        {"gzip; q=0.001", "gzip"},
        {"gzip;q=0.000", ""},
        {"*", "br"},
        {"*, br;q=0", "gzip"},
        {"*;q=0", ""},
        {"identity", ""},
        {"deflate", ""},
        {"x-gzip", "gzip"},
        {"GZIP", "gzip"},
        {"gzip;Q=1", "gzip"},
        // A weight that is not one accepts nothing.
        {"gzip;q=abc", ""},
        {"gzip;q=2", ""},
        {"gzip;level=9", ""},
    };
    std::map<std::string, std::string> tags;
    for (const Case& c : cases) {
        const std::string headers =
            c.accept != nullptr ? std::string("Accept-Encoding: ") + c.accept + "\r\n" : "";
        const Answer answer = Parse(Exchange(server->Port(), Request("GET", "/planetview.js", headers)));
        const std::string what = c.accept != nullptr ? c.accept : "(none)";
        const std::string coding = c.coding;
        EXPECT_EQ(answer.status, 200) << what;
        EXPECT_EQ(answer.Header("content-encoding"), coding) << what;
        const std::string body = coding == "gzip" ? "gzip copy" : coding == "br" ? "brotli copy" : raw;
        EXPECT_EQ(answer.body, body) << what;
        EXPECT_EQ(answer.Header("content-length"), std::to_string(body.size())) << what;
        // The type is the file's, whatever coding carries it; caches keep one copy per coding.
        EXPECT_EQ(answer.Header("content-type"), "text/javascript; charset=utf-8") << what;
        EXPECT_EQ(answer.Header("vary"), "Accept-Encoding") << what;
        EXPECT_EQ(answer.Header("cache-control"), "no-cache") << what;
        const auto [known, added] = tags.emplace(coding, answer.Header("etag"));
        EXPECT_EQ(known->second, answer.Header("etag")) << what;
    }
    // One tag per coding, each naming it, and each answered 304 only for that coding.
    ASSERT_EQ(tags.size(), 3u);
    EXPECT_NE(tags[""], tags["gzip"]);
    EXPECT_NE(tags["gzip"], tags["br"]);
    EXPECT_NE(tags["gzip"].find("gzip"), std::string::npos) << tags["gzip"];
    struct Revalidation {
        const char* coding;
        const char* accept;
        int status;
    };
    const Revalidation revalidations[] = {
        {"gzip", "gzip", 304}, {"br", "br, gzip", 304}, {"", "", 304},
        {"gzip", "", 200},     {"br", "gzip", 200},     {"", "gzip", 200},
    };
    for (const Revalidation& r : revalidations) {
        const std::string headers =
            "If-None-Match: " + tags[r.coding] + "\r\n" +
            (r.accept[0] != '\0' ? std::string("Accept-Encoding: ") + r.accept + "\r\n" : "");
        const Answer answer = Parse(Exchange(server->Port(), Request("GET", "/planetview.js", headers)));
        EXPECT_EQ(answer.status, r.status) << r.coding << " tag, accepting " << r.accept;
    }

    // A copy older than its file is a leftover of an earlier build: the file goes instead. A file without
    // copies goes as it is.
    SetModified(dir / "page" / "planetview.js", MODIFIED + 60, 0);
    const Answer stale =
        Parse(Exchange(server->Port(), Request("GET", "/planetview.js", "Accept-Encoding: br, gzip\r\n")));
    EXPECT_EQ(stale.Header("content-encoding"), "");
    EXPECT_EQ(stale.body, raw);
    const Answer plain =
        Parse(Exchange(server->Port(), Request("GET", "/index.html", "Accept-Encoding: br, gzip\r\n")));
    EXPECT_EQ(plain.status, 200);
    EXPECT_EQ(plain.Header("content-encoding"), "");
    EXPECT_EQ(plain.body, ReadText(dir / "page" / "index.html"));
    EXPECT_EQ(server->Stop(), 0) << server->Log();
}

// What the server still holds open that is `file`.
int OpenCopies(pid_t pid, const fs::path& file) {
    int copies = 0;
    // The overloads that take an error code do not throw: a descriptor closed between the listing
    // and the read gives an empty path, which does not count as a copy.
    std::error_code error;
    for (const fs::directory_entry& fd :
         fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
        // On Linux each entry in this folder is a link to what the descriptor has open, given as
        // an absolute path with links resolved. `file` must be in that form too, or nothing would
        // match.
        copies += fs::read_symlink(fd.path(), error) == file ? 1 : 0;
    }
    return copies;
}

TEST_F(WebServing, ANotModifiedAnswerEndsAtItsHeadersAndClosesTheFile) {
    const std::unique_ptr<TileServer> server = Start(true);
    // Made canonical for OpenCopies, since a temporary folder reached through a symbolic link
    // would otherwise never equal the path the system reports.
    const fs::path file = fs::canonical(dir / "page" / "planetview.wasm");
    const std::string tag =
        Parse(Exchange(server->Port(), Request("HEAD", "/planetview.wasm", ""))).Header("etag");
    ASSERT_FALSE(tag.empty());
    // Two answers on one connection: the second begins right where the 304's headers end.
    std::string requests;
    // Twenty requests that keep the connection open are sent in one go with a closing one behind
    // them, so a file left open by each 304 would add up.
    for (int i = 0; i < 20; ++i) {
        requests += Request("GET", "/planetview.wasm", "If-None-Match: " + tag + "\r\n", false);
    }
    requests += Request("GET", "/planetview.js", "");
    const std::string got = Exchange(server->Port(), requests);
    const Answer answer = Parse(got);
    EXPECT_EQ(answer.status, 304);
    size_t at = 0;
    for (int i = 0; i < 20; ++i) {
        // 25 is the length of the expected status line. Any body byte after a 304 would shift the
        // next answer and fail this comparison on the following round.
        ASSERT_EQ(got.compare(at, 25, "HTTP/1.1 304 Not Modified"), 0) << i << "\n" << got.substr(at, 200);
        at = got.find("\r\n\r\n", at) + 4;
    }
    const Answer last = Parse(got.substr(at));
    EXPECT_EQ(last.status, 200);
    EXPECT_EQ(last.body, ReadText(dir / "page" / "planetview.js"));
    // The connection is closed and its answers done: none of them keeps the file open.
    int copies = -1;
    // The server may close the file slightly after the client sees the connection end, so the
    // count is retried for about a second. Starting at -1 makes the loop run at least once.
    for (int i = 0; i < 100 && copies != 0; ++i) {
        copies = OpenCopies(server->Pid(), file);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(copies, 0);
    EXPECT_EQ(server->Stop(), 0) << server->Log();
}

// A file answer is held back until complete, so its headers leave with its bytes; the connection's header
// decides how it is let go. Each answer must come whole, and only a "close" token ends the connection.
TEST_F(WebServing, FileAnswersComeWholeWhetherTheConnectionIsKeptOrClosed) {
    const std::unique_ptr<TileServer> server = Start(true);
    const std::string file = ReadText(dir / "page" / "planetview.wasm");
    struct Case {
        const char* connection;  // the first request's header; the second always closes
        int answers;
    };
    const Case cases[] = {
        {"keep-alive", 2},
        {"closed", 2},  // a token of its own, not "close"
        {"Keep-Alive, Close", 1},
        {"close", 1},
    };
    for (const Case& c : cases) {
        const std::string requests =
            Request("GET", "/planetview.wasm", std::string("Connection: ") + c.connection + "\r\n", false) +
            Request("GET", "/planetview.wasm", "");
        bool closed = false;
        const std::string got = Exchange(server->Port(), requests, &closed);
        EXPECT_TRUE(closed) << c.connection;
        size_t at = 0;
        for (int i = 0; i < c.answers; ++i) {
            const Answer answer = Parse(got.substr(at));
            ASSERT_EQ(answer.status, 200) << c.connection << " answer " << i;
            ASSERT_GE(answer.body.size(), file.size()) << c.connection << " answer " << i;
            EXPECT_EQ(answer.body.substr(0, file.size()), file) << c.connection << " answer " << i;
            at = got.find("\r\n\r\n", at) + 4 + file.size();
        }
        EXPECT_EQ(at, got.size()) << c.connection << ": more came than " << c.answers << " answers";
    }
    EXPECT_EQ(server->Stop(), 0) << server->Log();
}

// A kept-alive connection's answer must not wait for the hold on its last bytes to time out (200 ms in the
// kernel): the fastest of a few answers comes well before it.
TEST_F(WebServing, AKeptAliveAnswerIsNotHeldBack) {
    const std::unique_ptr<TileServer> server = Start(true);
    const std::string body = ReadText(dir / "tree" / "earth" / "Earth.cache");
    // "closed" is a token of its own: the connection stays open.
    for (const char* connection : {"keep-alive", "closed"}) {
        const int fd = Connect(server->Port());
        ASSERT_GE(fd, 0);
        const std::string request =
            Request("GET", "/earth/Earth.cache", std::string("Connection: ") + connection + "\r\n", false);
        auto fastest = std::chrono::steady_clock::duration::max();
        for (int i = 0; i < 5; ++i) {
            const auto start = std::chrono::steady_clock::now();
            ASSERT_EQ(::send(fd, request.data(), request.size(), MSG_NOSIGNAL),
                      static_cast<ssize_t>(request.size()));
            std::string got;
            pollfd wait{fd, POLLIN, 0};
            char buffer[4096];
            while (got.find("\r\n\r\n") == std::string::npos ||
                   got.size() < got.find("\r\n\r\n") + 4 + body.size()) {
                ASSERT_EQ(::poll(&wait, 1, 5000), 1) << connection << ": " << got;
                const ssize_t n = ::recv(fd, buffer, sizeof(buffer), 0);
                ASSERT_GT(n, 0) << connection << ": " << got;
                got.append(buffer, static_cast<size_t>(n));
            }
            fastest = std::min(fastest, std::chrono::steady_clock::now() - start);
            EXPECT_EQ(Parse(got).body, body) << connection;
        }
        ::close(fd);
        EXPECT_LT(fastest, std::chrono::milliseconds(150)) << connection;
    }
    EXPECT_EQ(server->Stop(), 0) << server->Log();
}

TEST_F(WebServing, AChangedFileGetsANewTag) {
    const fs::path file = dir / "page" / "planetview.data";
    struct Case {
        const char* change;
        // A plain function pointer, so the lambdas in the table cannot capture anything and get
        // the file as their argument.
        void (*apply)(const fs::path& file);
    };
    // Each keeps what the others change: a tag that misses one of them is caught by that case.
    const Case cases[] = {
        {"touched within the same second",
         [](const fs::path& f) { SetModified(f, MODIFIED, MODIFIED_NS + 1000000); }},
        {"rewritten to another size",
         [](const fs::path& f) {
             // The stream is closed when this statement ends, so the write cannot move the time
             // that is set next.
             std::ofstream(f, std::ios::binary | std::ios::app) << "+";
             SetModified(f, MODIFIED, MODIFIED_NS);
         }},
        {"replaced by a file of the same size and time",
         [](const fs::path& f) {
             // Both files exist at once, so the new one is a different file to the system although
             // its bytes, size and time are the same.
             const fs::path other = f.string() + ".new";
             std::ofstream(other, std::ios::binary) << ReadText(f);
             SetModified(other, MODIFIED, MODIFIED_NS);
             // The rename puts the finished file, with its time already set, under the served name
             // in one step.
             fs::rename(other, f);
         }},
    };
    SetModified(file, MODIFIED, MODIFIED_NS);
    const std::unique_ptr<TileServer> server = Start(true);
    std::string tag = Parse(Exchange(server->Port(), Request("GET", "/planetview.data", ""))).Header("etag");
    for (const Case& c : cases) {
        // The server keeps running while the file changes, so it has to notice the change without
        // a restart.
        c.apply(file);
        const Answer changed = Parse(
            Exchange(server->Port(), Request("GET", "/planetview.data", "If-None-Match: " + tag + "\r\n")));
        EXPECT_EQ(changed.status, 200) << c.change;
        EXPECT_EQ(changed.body, ReadText(file)) << c.change;
        EXPECT_NE(changed.Header("etag"), tag) << c.change;
        EXPECT_FALSE(changed.Header("etag").empty()) << c.change;
        // Each change is compared with the state the previous one left, not with the original
        // file.
        tag = changed.Header("etag");
        // The new tag must also be accepted when sent back; a tag that differed on every request
        // would pass the checks above but fail this one.
        EXPECT_EQ(Parse(Exchange(server->Port(),
                                 Request("GET", "/planetview.data", "If-None-Match: " + tag + "\r\n")))
                      .status,
                  304)
            << c.change;
    }
    EXPECT_EQ(server->Stop(), 0) << server->Log();
}

// The page folder is served at the same time, so the rows show that validators belong to page
// files that were found, not to tiles or to 404 answers of either kind.
TEST_F(WebServing, TileAnswersCarryNoValidators) {
    fs::create_directories(dir / "tree" / "earth" / "rgb");
    Write("tree/earth/rgb/side0_lod8_x0_y0.raw.jpg", "tile bytes");
    const std::unique_ptr<TileServer> server = Start(true);
    struct Case {
        const char* path;
        int status;
    };
    const Case cases[] = {
        {"/earth/Earth.cache", 200},
        {"/earth/rgb/side0_lod8_x0_y0.raw.jpg", 200},
        {"/earth/rgb/side0_lod8_x1_y0.raw.jpg", 404},
        {"/missing.js", 404},
    };
    for (const Case& c : cases) {
        // Conditions play no part in them either.
        for (const char* headers :
             {"", "If-None-Match: *\r\nIf-Modified-Since: Fri, 01 Jan 2100 00:00:00 GMT\r\n"}) {
            // For a page file "If-None-Match: *" gives 304; here the status must be the same with
            // and without the conditions.
            const Answer answer = Parse(Exchange(server->Port(), Request("GET", c.path, headers)));
            EXPECT_EQ(answer.status, c.status) << c.path << " " << headers;
            // Holds for the 404 rows too, which carry a body of their own.
            EXPECT_FALSE(answer.body.empty()) << c.path << " " << headers;
            for (const char* name : {"etag", "last-modified", "cache-control"}) {
                EXPECT_EQ(answer.Header(name), "") << c.path << " " << name;
            }
        }
    }
    EXPECT_EQ(server->Stop(), 0) << server->Log();
}

}  // namespace
}  // namespace planet
