#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace tiles {

// Lines from many threads written to a file descriptor by a thread of its own: a request only copies its
// line into a buffer. After a write the writer gathers for a moment before the next one, and it is woken
// only when it went to sleep with nothing to write, so a busy server pays no wake-up per line.
class RequestLog {
public:
    explicit RequestLog(int fd);
    // Writes what is still buffered.
    ~RequestLog();
    RequestLog(const RequestLog&) = delete;
    RequestLog& operator=(const RequestLog&) = delete;

    // `line` ends with its newline.
    void Write(std::string_view line);

private:
    void Drain();

    int fd;
    std::mutex mutex;
    std::condition_variable wake;
    std::string pending;
    bool stopping = false;
    bool asleep = false;   // waiting without a deadline: the next line must wake it
    uint64_t dropped = 0;  // lines lost since the last write, said in the log
    std::thread writer;
};

}  // namespace tiles
