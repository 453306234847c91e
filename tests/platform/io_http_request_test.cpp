/*
 * Sends requests to servers on the loopback interface, and to file URLs, and checks how success,
 * HTTP errors, failed transfers, timeouts, oversized answers and aborts show up in the request
 * object. HttpRequest::Get hands out a request, and the test thread then drives the transfers by
 * pumping, directly or through Http::WaitAll. The servers answer from their own threads and watch
 * a stopping flag, so that replies hung on purpose end with the test. The count of running
 * requests, the response cap and the idle connections belong to Http and are shared by all tests,
 * so a test that alters them has to put them back.
 */
#include "platform/io/files.h"
#include "platform/io/http_request.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

using platform::Files;
using platform::Http;
using platform::HttpRequest;
using test_support::TempFolder;

namespace {

// An HTTP server on a random loopback port, served from its own thread until the test ends.
class LocalServer {
public:
    // Routes come in as a callback because handlers need a reference to stopping_, which exists
    // only inside this object. They are registered before the listening thread starts, so no
    // request can meet a half-filled route table.
    explicit LocalServer(
        const std::function<void(httplib::Server&, const std::atomic<bool>& stopping)>& routes) {
        routes(server_, stopping_);
        // Plenty of workers: kept-alive connections each hold one.
        server_.set_tcp_nodelay(true);
        server_.set_keep_alive_max_count(1000);
        server_.new_task_queue = [] { return new httplib::ThreadPool(32); };
        // Binding happens on the calling thread, so port_ is final before the listener runs and
        // Url works as soon as the constructor returns.
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // Without this wait, a destructor that came early could call stop() before there was a
        // loop to stop, and join() might then never return.
        while (!server_.is_running()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // The order matters. The flag comes first, so that stalled handlers return; then the client's
    // idle connections are closed, which frees the workers; only then is the server stopped. The
    // join comes last and keeps the members alive until the listening thread has ended.
    ~LocalServer() {
        stopping_ = true;
        // Kept-alive connections would hold the server's workers until their idle timeout.
        Http::CloseIdleConnections();
        server_.stop();
        thread_.join();
    }
    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }

private:
    httplib::Server server_;
    // Written by the test thread and read by handlers on the server's workers, hence atomic.
    std::atomic<bool> stopping_{false};
    int port_ = 0;
    // Its function uses this object, so it must be joined before the members are destroyed.
    std::thread thread_;
};

std::string Text(const std::vector<uint8_t>& bytes) {
    return {bytes.begin(), bytes.end()};
}

// Waits in slices so that the server can stop without sitting out the whole delay.
void Stall(const std::atomic<bool>& stopping) {
    // 500 slices of 10 ms make at least 5 s, longer than the 4 s and 4.5 s given to the hung
    // requests below. Those must end by their own timeout and not by a late answer, so raising
    // their limits means raising this one.
    for (int i = 0; i < 500 && !stopping; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// A loopback port with nothing listening on it.
int ClosedPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // The port stays 0, which lets bind choose a free one; getsockname then reads the choice back.
    // After the close nothing listens there, as long as no other program takes the number in the
    // meantime.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    // The socket call reports the port in network byte order.
    return ntohs(address.sin_port);
}

}  // namespace

TEST(HttpRequest, AnswersCarryBodyCodeAndErrorFlags) {
    LocalServer server([](httplib::Server& s, const std::atomic<bool>&) {
        s.Get("/tile.jpg",
              [](const httplib::Request&, httplib::Response& r) { r.set_content("jpeg", "image/jpeg"); });
        s.Get("/empty",
              [](const httplib::Request&, httplib::Response& r) { r.set_content("", "text/plain"); });
        s.Get("/moved", [](const httplib::Request&, httplib::Response& r) { r.set_redirect("/tile.jpg"); });
        s.Get("/broken", [](const httplib::Request&, httplib::Response& r) {
            r.status = 500;
            r.set_content("oops", "text/plain");
        });
    });
    struct Case {
        std::string path;
        long code;
        bool httpError;
        std::string body;
        std::string error;
    };
    // "/missing" has no route, so the server library answers 404 by itself. "/moved" expects the
    // code and body of "/tile.jpg", because the client follows the redirect and reports the final
    // answer.
    const std::vector<Case> cases = {
        {"/tile.jpg?t=0.5", 200, false, "jpeg", ""}, {"/empty", 200, false, "", ""},
        {"/moved", 200, false, "jpeg", ""},          {"/missing", 404, true, "", "404"},
        {"/broken", 500, true, "oops", "500"},
    };
    for (const Case& c : cases) {
        const auto request = HttpRequest::Get(server.Url(c.path), 10);
        EXPECT_EQ(request->Url(), server.Url(c.path));
        ASSERT_TRUE(Http::WaitAll(10)) << c.path;
        EXPECT_TRUE(request->IsDone()) << c.path;
        EXPECT_FALSE(request->IsNetworkError()) << c.path << ": " << request->Error();
        EXPECT_EQ(request->IsHttpError(), c.httpError) << c.path;
        EXPECT_EQ(request->ResponseCode(), c.code) << c.path;
        // The body of an error answer is compared only where the case names one. The 500 must keep
        // its "oops", while the body of the 404 is left open.
        if (!c.httpError || !c.body.empty()) {
            EXPECT_EQ(Text(request->Bytes()), c.body) << c.path;
        }
        if (c.error.empty()) {
            EXPECT_EQ(request->Error(), "") << c.path;
        } else {
            EXPECT_NE(request->Error().find(c.error), std::string::npos)
                << c.path << ": " << request->Error();
        }
    }
}

TEST(HttpRequest, FailedTransfersAreNetworkErrors) {
    LocalServer server([](httplib::Server& s, const std::atomic<bool>& stopping) {
        s.Get("/slow", [&stopping](const httplib::Request&, httplib::Response& r) {
            Stall(stopping);
            r.set_content("late", "text/plain");
        });
        s.Get("/to-file",
              [](const httplib::Request&, httplib::Response& r) { r.set_redirect("file:///etc/hostname"); });
        s.Get("/loop", [](const httplib::Request&, httplib::Response& r) { r.set_redirect("/loop"); });
    });
    struct Case {
        std::string url;
        double timeout;
        std::string error;
    };
    // The expected texts lack their first letter where its case may vary: "rotocol" matches both
    // "Protocol" and "protocol". Only "/slow" has a short limit, 0.3 s against a stall of some 5
    // s; the others get 10 s and have to fail for their own reason before that.
    const std::vector<Case> cases = {
        {"http://127.0.0.1:" + std::to_string(ClosedPort()) + "/x", 10, "onnect"},
        {server.Url("/slow"), 0.3, "timed out"},
        {server.Url("/to-file"), 10, "rotocol"},  // a server may not redirect to local files
        {server.Url("/loop"), 10, "redirect"},
        {"ftp://127.0.0.1/x", 10, "rotocol"},
    };
    // The requests run side by side, and the index ties each one to its case.
    std::vector<std::shared_ptr<HttpRequest>> requests;
    for (const Case& c : cases) {
        requests.push_back(HttpRequest::Get(c.url, c.timeout));
    }
    ASSERT_TRUE(Http::WaitAll(10));
    for (size_t i = 0; i < cases.size(); ++i) {
        const HttpRequest& r = *requests[i];
        EXPECT_TRUE(r.IsDone()) << cases[i].url;
        EXPECT_TRUE(r.IsNetworkError()) << cases[i].url;
        EXPECT_NE(r.Error().find(cases[i].error), std::string::npos) << cases[i].url << ": " << r.Error();
        EXPECT_TRUE(r.Bytes().empty()) << cases[i].url;
    }
}

// Pumps until `request` is done or `seconds` passed.
void PumpUntilDone(const HttpRequest& request, double seconds) {
    // The steady clock is not moved by changes to the system time. Reaching the deadline is not
    // reported, so callers check IsDone themselves.
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!request.IsDone() && std::chrono::steady_clock::now() < until) {
        Http::Pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// A server whose "/hang" answers only when the test ends and whose "/ok" answers at once.
void HangAndOk(httplib::Server& s, const std::atomic<bool>& stopping) {
    s.Get("/hang", [&stopping](const httplib::Request&, httplib::Response& r) {
        Stall(stopping);
        r.set_content("late", "text/plain");
    });
    s.Get("/ok", [](const httplib::Request&, httplib::Response& r) { r.set_content("ok", "text/plain"); });
}

// Queued behind hung transfers that fill their host's connections, a request's time counts from its start:
// one with less time than it takes them to stall times out in the queue, one that gets a connection once
// they stalled has only the rest of its time. Both end while the hung ones still hang.
TEST(HttpRequest, ARequestQueuedBehindHungOnesTimesOutAsATimeout) {
    LocalServer server(HangAndOk);
    LocalServer other(HangAndOk);
    std::vector<std::shared_ptr<HttpRequest>> hung;
    // One hung request for each connection the client allows per host, so the next request to this
    // server finds none free.
    for (long i = 0; i < Http::MAX_HOST_CONNECTIONS; ++i) {
        hung.push_back(HttpRequest::Get(server.Url("/hang?n=" + std::to_string(i)), 4.5));
    }
    const auto inQueue = HttpRequest::Get(server.Url("/hang?queued"), 0.5);
    // Connected at once elsewhere, it times out a little after the queued one should.
    const auto witness = HttpRequest::Get(other.Url("/hang"), 1.0);
    // One second more than it takes for a transfer to count as stalled. The first part is spent in
    // the queue, so about 1 s is left once a connection is granted.
    const double late = Http::STALLED_AFTER_SECONDS + 1.0;
    const auto connectedLate = HttpRequest::Get(server.Url("/hang?late"), late);
    // Uses EXPECT and not ASSERT, so that all hung requests that ended too early are reported.
    const auto stillHanging = [&hung] {
        for (const auto& r : hung) {
            EXPECT_FALSE(r->IsDone()) << r->Error();
        }
    };
    PumpUntilDone(*inQueue, 10);
    ASSERT_TRUE(inQueue->IsDone());
    EXPECT_TRUE(inQueue->IsNetworkError());
    // The whole text is compared, because it has to say that the time went on waiting for a
    // connection and not on a slow answer.
    EXPECT_EQ(inQueue->Error(), "timed out after 0.5 s waiting for a connection to the server");
    // Comparing two timeouts, 0.5 s against 1.0 s, under the same load avoids measuring elapsed
    // time, which a busy machine would upset.
    EXPECT_FALSE(witness->IsDone()) << "the queued request outlived its time";
    EXPECT_FALSE(connectedLate->IsDone());
    stillHanging();
    // Given its whole time on connecting, it would outlast the hung ones.
    PumpUntilDone(*connectedLate, 10);
    ASSERT_TRUE(connectedLate->IsDone());
    EXPECT_TRUE(connectedLate->IsNetworkError());
    EXPECT_NE(connectedLate->Error().find("timed out"), std::string::npos) << connectedLate->Error();
    // The address is numeric, so a message blaming name resolution would send the reader the wrong
    // way.
    EXPECT_EQ(connectedLate->Error().find("resolve"), std::string::npos) << connectedLate->Error();
    stillHanging();
    // Ended by hand, because requests still under way would stay in the shared count of running
    // ones, which other tests compare with exact numbers.
    for (const auto& r : hung) {
        r->Abort();
    }
}

// Hung transfers fill their host's connections (the same host as the healthy request, or every connection
// two other hosts and a third may take): the healthy request is answered while they still hang, and then
// they time out as timeouts.
TEST(HttpRequest, HungTransfersHoldNoOtherRequestBack) {
    struct Case {
        const char* name;
        int hungHosts;
        bool healthyOnAHungHost;
    };
    // The first case fills one host and sends the healthy request to that same host. The second
    // fills three hosts, three times MAX_HOST_CONNECTIONS transfers in all, and sends it to a
    // fourth.
    const Case cases[] = {{"same host", 1, true}, {"other hosts", 3, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::unique_ptr<LocalServer>> servers;
        // The bound is inclusive, so there is one server more than there are hung hosts. The last
        // one never gets a hung request and serves as the healthy host of the second case, while
        // the first server is always a hung one.
        for (int i = 0; i <= c.hungHosts; ++i) {
            servers.push_back(std::make_unique<LocalServer>(HangAndOk));
        }
        std::vector<std::shared_ptr<HttpRequest>> hung;
        for (int h = 0; h < c.hungHosts; ++h) {
            for (long i = 0; i < Http::MAX_HOST_CONNECTIONS; ++i) {
                hung.push_back(HttpRequest::Get(servers[static_cast<size_t>(h)]->Url("/hang"), 4));
            }
        }
        const LocalServer& healthyHost = c.healthyOnAHungHost ? *servers.front() : *servers.back();
        // With 20 s its own limit does not decide the outcome; what counts is that it ends while
        // the hung ones, with 4 s, are still running.
        const auto healthy = HttpRequest::Get(healthyHost.Url("/ok"), 20);
        PumpUntilDone(*healthy, 20);
        ASSERT_TRUE(healthy->IsDone());
        EXPECT_FALSE(healthy->IsNetworkError()) << healthy->Error();
        EXPECT_EQ(Text(healthy->Bytes()), "ok");
        for (const auto& r : hung) {
            EXPECT_FALSE(r->IsDone()) << "a hung transfer ended before the healthy one: " << r->Error();
        }
        // The hung requests now use up the rest of their 4 s, still short of the late answer.
        ASSERT_TRUE(Http::WaitAll(20));
        for (const auto& r : hung) {
            EXPECT_TRUE(r->IsNetworkError());
            EXPECT_NE(r->Error().find("timed out"), std::string::npos) << r->Error();
            EXPECT_EQ(r->Error().find("resolve"), std::string::npos) << r->Error();
        }
    }
}

TEST(HttpRequest, ManyRequestsInFlightAllCompleteOverFewConnections) {
    // Both are declared before the server, so they are destroyed after its threads have stopped
    // using them. The mutex is needed because handlers run on several workers at once.
    std::mutex mutex;
    std::set<int> clientPorts;
    LocalServer server([&](httplib::Server& s, const std::atomic<bool>&) {
        s.Get(R"(/item/(\d+))", [&](const httplib::Request& q, httplib::Response& r) {
            {
                const std::lock_guard lock(mutex);
                // A connection keeps its client port for as long as it lives, so requests that
                // share a connection add one entry between them.
                clientPorts.insert(q.remote_port);
            }
            r.set_content("item " + q.matches[1].str(), "text/plain");
        });
    });
    std::vector<std::shared_ptr<HttpRequest>> requests;
    for (int i = 0; i < 40; ++i) {
        requests.push_back(HttpRequest::Get(server.Url("/item/" + std::to_string(i)), 20));
    }
    // Requests count as running from the moment Get returns, before anything has been pumped.
    EXPECT_EQ(Http::Running(), 40u);
    ASSERT_TRUE(Http::WaitAll(20));
    EXPECT_EQ(Http::Running(), 0u);
    for (int i = 0; i < 40; ++i) {
        EXPECT_FALSE(requests[static_cast<size_t>(i)]->IsNetworkError())
            << requests[static_cast<size_t>(i)]->Error();
        EXPECT_EQ(Text(requests[static_cast<size_t>(i)]->Bytes()), "item " + std::to_string(i));
    }
    // The server's threads are still alive here, so the set is read under the lock.
    const std::lock_guard lock(mutex);
    EXPECT_LE(clientPorts.size(), static_cast<size_t>(Http::MAX_HOST_CONNECTIONS));
}

TEST(HttpRequest, ResponsesOverTheCapFailWithoutBeingReceived) {
    // The cap itself still fits: "/size/1024" passes, and "/size/1025" is one byte too long.
    constexpr size_t Cap = 1024;
    constexpr size_t Huge = size_t{1} << 30;
    // Counts the bytes the server managed to hand over. It is declared before the server because
    // handlers refer to it.
    std::atomic<size_t> sent{0};
    LocalServer server([&sent](httplib::Server& s, const std::atomic<bool>&) {
        s.Get(R"(/size/(\d+))", [](const httplib::Request& q, httplib::Response& r) {
            r.set_content(std::string(std::stoul(q.matches[1].str()), 'x'), "application/octet-stream");
        });
        // An announced length far over the cap, and an endless stream with no length at all.
        auto provide = [&sent](size_t, httplib::DataSink& sink) {
            static const std::string chunk(64 * 1024, 'y');
            // The write fails once the client has gone, and returning false then ends the
            // transfer.
            if (!sink.write(chunk.data(), chunk.size())) {
                return false;
            }
            sent += chunk.size();
            // Ends the stream after 1 GiB, or 16384 chunks of 64 KiB, so that even a client that
            // never hung up would not keep the handler busy for good.
            return sent < Huge;
        };
        // Captures provide by value, because the handler is called long after this registration
        // callback and its locals are gone.
        s.Get("/announced", [provide](const httplib::Request&, httplib::Response& r) {
            r.set_content_provider(
                Huge, "application/octet-stream",
                [provide](size_t offset, size_t, httplib::DataSink& sink) { return provide(offset, sink); });
        });
        s.Get("/stream", [provide](const httplib::Request&, httplib::Response& r) {
            r.set_chunked_content_provider("application/octet-stream", provide);
        });
    });
    // The cap holds for the whole process, so the old value is kept and put back after the loop.
    const size_t savedCap = Http::MaxResponseBytes();
    EXPECT_EQ(savedCap, Http::DEFAULT_MAX_RESPONSE_BYTES);
    Http::SetMaxResponseBytes(Cap);
    struct Case {
        std::string path;
        bool fits;
    };
    const std::vector<Case> cases = {
        {"/size/1024", true}, {"/size/1025", false}, {"/announced", false}, {"/stream", false}};
    for (const Case& c : cases) {
        // Starts again for each case, so the check after the loop is about the last one,
        // "/stream".
        sent = 0;
        const auto request = HttpRequest::Get(server.Url(c.path), 20);
        ASSERT_TRUE(Http::WaitAll(20)) << c.path;
        EXPECT_EQ(request->IsNetworkError(), !c.fits) << c.path << ": " << request->Error();
        if (c.fits) {
            EXPECT_EQ(request->Bytes().size(), Cap);
        } else {
            EXPECT_NE(request->Error().find("response too large"), std::string::npos)
                << c.path << ": " << request->Error();
            // What had arrived before the cap was hit is not handed out as a partial body.
            EXPECT_TRUE(request->Bytes().empty());
        }
    }
    Http::SetMaxResponseBytes(savedCap);
    // The client hung up long before the gigabyte: only what fits in socket buffers went out.
    EXPECT_LT(sent.load(), size_t{64} << 20);
}

TEST(HttpRequest, FileUrlsReadLocalFiles) {
    TempFolder folder("io-http");
    // Holds a zero and values above 127, so that treating the content as text would show.
    const std::vector<uint8_t> seed = {0, 1, 2, 250, 255};
    Files::WriteAllBytes(folder / "seed.bin", seed);
    const auto found = HttpRequest::Get("file://" + (folder / "seed.bin"));
    const auto missing = HttpRequest::Get("file://" + (folder / "absent.bin"));
    // Requests change state only when pumped.
    EXPECT_FALSE(found->IsDone());
    ASSERT_TRUE(Http::WaitAll(10));
    EXPECT_FALSE(found->IsNetworkError()) << found->Error();
    // A local file has no HTTP status, so reading one must not look like an HTTP error.
    EXPECT_FALSE(found->IsHttpError());
    EXPECT_EQ(found->Bytes(), seed);
    EXPECT_TRUE(missing->IsNetworkError());
    EXPECT_NE(missing->Error().find(folder / "absent.bin"), std::string::npos) << missing->Error();

    const size_t savedCap = Http::MaxResponseBytes();
    // The limit is 4 bytes for a file of 5, the smallest possible excess.
    Http::SetMaxResponseBytes(seed.size() - 1);
    const auto tooLarge = HttpRequest::Get("file://" + (folder / "seed.bin"));
    // The old cap is back before anything is pumped, and the request must fail all the same, so
    // the limit that counts is the one in force when Get was called.
    Http::SetMaxResponseBytes(savedCap);
    ASSERT_TRUE(Http::WaitAll(10));
    EXPECT_TRUE(tooLarge->IsNetworkError());
    EXPECT_NE(tooLarge->Error().find("response too large"), std::string::npos) << tooLarge->Error();
}

TEST(HttpRequest, AbortEndsARunningRequest) {
    LocalServer server([](httplib::Server& s, const std::atomic<bool>& stopping) {
        s.Get("/slow", [&stopping](const httplib::Request&, httplib::Response& r) {
            Stall(stopping);
            r.set_content("late", "text/plain");
        });
    });
    const auto request = HttpRequest::Get(server.Url("/slow"), 20);
    // Pumped once so that the transfer can get going before it is aborted.
    Http::Pump();
    request->Abort();
    // Abort takes effect at once: the request is done and out of the running count without another
    // pump.
    EXPECT_TRUE(request->IsDone());
    EXPECT_TRUE(request->IsNetworkError());
    EXPECT_EQ(request->Error(), "Request aborted");
    EXPECT_EQ(Http::Running(), 0u);
    // A second Abort on a finished request changes nothing, its error text included.
    request->Abort();
    EXPECT_EQ(request->Error(), "Request aborted");
}
