#pragma once

#include <algorithm>
#include <vector>

namespace platform {

// Every live instance of a render component, in creation order, for the renderer to walk without searching
// the scene. Instances add themselves when constructed and leave when destroyed. Main thread only.
template <class T>
class ComponentRegistry {
public:
    static const std::vector<T*>& All() { return Items(); }
    static void Add(T* item) { Items().push_back(item); }
    static void Remove(T* item) {
        auto& items = Items();
        const auto it = std::find(items.begin(), items.end(), item);
        if (it != items.end()) {
            items.erase(it);
        }
    }

private:
    static std::vector<T*>& Items() {
        static std::vector<T*> items;
        return items;
    }
};

}  // namespace platform
