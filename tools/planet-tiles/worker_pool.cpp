/*
 * Threads share one mutex-guarded queue: Submit appends and wakes one, Work takes from the front,
 * and Stop joins them once it is drained.
 */
#include "planet-tiles/worker_pool.h"

namespace tiles {

WorkerPool::WorkerPool(int count) {
    for (int i = 0; i < count; ++i) {
        threads.emplace_back([this] { Work(); });
    }
}

WorkerPool::~WorkerPool() {
    Stop();
}

bool WorkerPool::Submit(Job job) {
    {
        std::lock_guard lock(mutex);
        if (stopping) {
            return false;
        }
        jobs.push_back(std::move(job));
    }
    wake.notify_one();
    return true;
}

void WorkerPool::Stop() {
    {
        std::lock_guard lock(mutex);
        stopping = true;
    }
    wake.notify_all();
    for (std::thread& t : threads) {
        t.join();
    }
    // Leaves nothing to join when the destructor calls Stop again.
    threads.clear();
}

void WorkerPool::Work() {
    std::unique_lock lock(mutex);
    for (;;) {
        wake.wait(lock, [this] { return stopping || !jobs.empty(); });
        // Testing the queue rather than `stopping` makes a stopping pool drain first.
        if (jobs.empty()) {
            return;
        }
        Job job = std::move(jobs.front());
        jobs.pop_front();
        const bool stop = stopping;
        // Released so other threads can take jobs and this job may itself call Submit.
        lock.unlock();
        job(stop);
        lock.lock();
    }
}

}  // namespace tiles
