#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace platform {

// A list of listeners run in the order they were added. Invoke runs a snapshot taken when it starts, so a
// listener may add or remove listeners (the change applies from the next Invoke) or destroy the object
// that owns the event. Copies start without listeners: a cloned button does not call its template's
// handlers.
template <class... Args>
class UiEvent {
public:
    using Listener = std::function<void(Args...)>;
    using ListenerId = uint64_t;

    UiEvent() = default;
    UiEvent(const UiEvent&) {}
    UiEvent& operator=(const UiEvent&) {
        listeners.clear();
        return *this;
    }

    // A null listener is ignored (id 0).
    ListenerId AddListener(Listener listener) {
        if (!listener) {
            return 0;
        }
        listeners.push_back({++lastId, std::make_shared<Listener>(std::move(listener))});
        return lastId;
    }
    void RemoveListener(ListenerId id) {
        std::erase_if(listeners, [id](const Entry& e) { return e.Id == id; });
    }
    void RemoveAllListeners() { listeners.clear(); }
    size_t ListenerCount() const { return listeners.size(); }

    void Invoke(Args... args) {
        if (listeners.empty()) {
            return;
        }
        // The snapshot owns the listeners it runs, so none is destroyed while it runs.
        std::vector<std::shared_ptr<Listener>> snapshot;
        snapshot.reserve(listeners.size());
        for (const Entry& e : listeners) {
            snapshot.push_back(e.Function);
        }
        for (const auto& function : snapshot) {
            (*function)(args...);
        }
    }

private:
    struct Entry {
        ListenerId Id;
        std::shared_ptr<Listener> Function;
    };
    std::vector<Entry> listeners;
    ListenerId lastId = 0;
};

}  // namespace platform
