/*
 * Installs itself as the message box's request observer for its own lifetime and keeps a copy of
 * each request, so a test can check what was asked for without building a dialog.
 */
#pragma once

#include "services/message_box.h"

#include <string>
#include <utility>
#include <vector>

namespace planet_testing {

// Records every message box request while alive, in the order they were made.
class MessageBoxRecorder {
public:
    using Request = planet::MessageBox::Request;

    MessageBoxRecorder() {
        previous_ = planet::MessageBox::SetRequestObserver(
            [this](const Request& request) { requests_.push_back(request); });
    }
    // The installed observer captures `this`, so the object must stay where it was constructed.
    MessageBoxRecorder(const MessageBoxRecorder&) = delete;
    MessageBoxRecorder& operator=(const MessageBoxRecorder&) = delete;
    // Puts back the observer found at construction, so nested recorders must end in reverse order.
    ~MessageBoxRecorder() { planet::MessageBox::SetRequestObserver(std::move(previous_)); }

    // Requests with this title.
    int Count(const std::string& title) const {
        int n = 0;
        for (const Request& request : requests_) {
            n += request.title == title ? 1 : 0;
        }
        return n;
    }
    const std::vector<Request>& Requests() const { return requests_; }

private:
    planet::MessageBox::RequestObserver previous_;
    std::vector<Request> requests_;
};

}  // namespace planet_testing
