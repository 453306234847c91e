#include "platform/io/http_request.h"

namespace platform {

namespace {

size_t maxResponseBytes = Http::DEFAULT_MAX_RESPONSE_BYTES;

}  // namespace

// Until the browser's transfers arrive here, every request ends at once as a network error, which the
// viewer handles as being offline.
HttpRequest::HttpRequest(Private) {}

HttpRequest::~HttpRequest() = default;

std::shared_ptr<HttpRequest> HttpRequest::Get(const std::string& url, double timeoutSeconds) {
    auto request = std::make_shared<HttpRequest>(Private{});
    request->url = url;
    request->timeoutSeconds = timeoutSeconds;
    request->done = true;
    request->networkError = true;
    request->error = "no HTTP transfers in this build";
    return request;
}

void HttpRequest::Abort() {}

void HttpRequest::Finish(int) {}

void Http::Pump() {}

bool Http::WaitAll(double) {
    return true;
}

size_t Http::Running() {
    return 0;
}

bool Http::CloseIdleConnections() {
    return true;
}

void Http::SetMaxResponseBytes(size_t bytes) {
    maxResponseBytes = bytes;
}

size_t Http::MaxResponseBytes() {
    return maxResponseBytes;
}

}  // namespace platform
