#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace tiles {

// Threads that run jobs in the order they came. Every job submitted runs exactly once: those still queued
// when the pool stops run with `stopping` set, so each can still answer whoever waits for it.
class WorkerPool {
public:
    using Job = std::function<void(bool stopping)>;

    explicit WorkerPool(int threads);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // False (and the job not taken) once the pool stops.
    bool Submit(Job job);
    // Runs what is queued with `stopping` set and ends the threads.
    void Stop();

private:
    void Work();

    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Job> jobs;
    bool stopping = false;
    std::vector<std::thread> threads;
};

}  // namespace tiles
