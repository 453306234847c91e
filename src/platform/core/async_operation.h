#pragma once

namespace platform {

// Work that finishes on a later frame (an HTTP request, a scene load, the XR start). Polled on the main
// thread; routines can wait for one.
class AsyncOperation {
public:
    virtual ~AsyncOperation() = default;
    virtual bool IsDone() const = 0;
};

}  // namespace platform
