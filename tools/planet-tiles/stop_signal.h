#pragma once

#include <atomic>
#include <functional>
#include <thread>

namespace tiles {

// Turns SIGINT and SIGTERM into a flag (and an optional call) on an ordinary thread, so that what stops the
// work need not be async-signal-safe. Construct it before starting other threads: they inherit the blocked
// signals.
class StopSignal {
public:
    explicit StopSignal(std::function<void()> onStop = {});
    ~StopSignal();
    StopSignal(const StopSignal&) = delete;
    StopSignal& operator=(const StopSignal&) = delete;

    const std::atomic<bool>& Flag() const { return stopped; }
    // The signal that arrived, 0 for none.
    int Signal() const { return signal.load(); }

private:
    std::atomic<bool> stopped{false};
    std::atomic<int> signal{0};
    std::function<void()> onStop;
    std::thread watcher;
};

}  // namespace tiles
