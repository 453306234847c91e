#include "planet-tiles/request_log.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>

namespace tiles {

namespace {

// Beyond this a writer that cannot keep up drops lines rather than let the buffer grow without bound.
constexpr size_t MAX_PENDING = 8 << 20;
// How long the writer gathers lines after a write; also the most a line waits on a busy server.
constexpr std::chrono::milliseconds GATHER{5};

}  // namespace

RequestLog::RequestLog(int fd_) : fd(fd_) {
    pending.reserve(64 << 10);
    writer = std::thread([this] { Drain(); });
}

RequestLog::~RequestLog() {
    {
        std::lock_guard lock(mutex);
        stopping = true;
    }
    wake.notify_one();
    writer.join();
}

void RequestLog::Write(std::string_view line) {
    bool wakeWriter = false;
    {
        std::lock_guard lock(mutex);
        if (pending.size() + line.size() > MAX_PENDING) {
            ++dropped;
            return;
        }
        pending.append(line);
        wakeWriter = asleep;
        asleep = false;
    }
    if (wakeWriter) {
        wake.notify_one();
    }
}

void RequestLog::Drain() {
    std::string out;
    out.reserve(64 << 10);
    std::unique_lock lock(mutex);
    for (;;) {
        if (pending.empty() && !stopping) {
            asleep = true;
            wake.wait(lock, [this] { return stopping || !pending.empty(); });
        }
        if (pending.empty() && stopping) {
            return;
        }
        out.swap(pending);
        if (dropped > 0) {
            out += "planet-tiles serve: " + std::to_string(dropped) +
                   " request lines lost: the log could not keep up\n";
            dropped = 0;
        }
        lock.unlock();
        size_t done = 0;
        while (done < out.size()) {
            const ssize_t n = ::write(fd, out.data() + done, out.size() - done);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                break;  // a closed or full output loses its lines, never the server
            }
            done += static_cast<size_t>(n);
        }
        out.clear();
        lock.lock();
        if (!stopping) {
            wake.wait_for(lock, GATHER, [this] { return stopping; });
        }
    }
}

}  // namespace tiles
