#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>

namespace tiles {

// The open connections and what each is doing, so that none holds on longer than its phase allows: a new
// connection must send its first request within the header timeout, a request must finish its headers
// within it from its request line, and a kept-alive connection must start its next request within the
// keep-alive timeout. A connection past its deadline is shut down; the server then closes it as it
// closes any connection its client ended.
class ConnectionWatch {
public:
    using Clock = std::chrono::steady_clock;
    enum class Phase : uint8_t { Connected, Headers, Answering, Idle };

    struct Connection {
        std::atomic<Phase> phase{Phase::Connected};
        std::atomic<int64_t> since{0};  // Clock ticks when the phase began
        int fd = -1;
        bool shutDown = false;  // guarded by the watch
        Connection* prev = nullptr;
        Connection* next = nullptr;

        void Enter(Phase p, Clock::time_point now) {
            since.store(now.time_since_epoch().count(), std::memory_order_relaxed);
            phase.store(p, std::memory_order_release);
        }
    };

    ConnectionWatch(Clock::duration headerTimeout, Clock::duration keepAliveTimeout);
    ConnectionWatch(const ConnectionWatch&) = delete;
    ConnectionWatch& operator=(const ConnectionWatch&) = delete;

    // `c` stays watched until Remove; its socket must stay open until then.
    void Add(Connection& c, int fd, Clock::time_point now);
    void Remove(Connection& c);

    // Shuts down the sockets of the connections past their deadline; returns how many.
    int ShutDownOverdue(Clock::time_point now);

private:
    Clock::duration headerTimeout;
    Clock::duration keepAliveTimeout;
    std::mutex mutex;
    Connection* first = nullptr;
};

}  // namespace tiles
