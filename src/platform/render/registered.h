#pragma once

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <vector>

namespace platform {

// A base that keeps every live instance of T (T derives from Registered<T>) in creation order, for the
// renderer to walk without searching the scene. An instance joins when constructed, copies included, and
// leaves when destroyed, so T's own copy constructor can be the default one. Main thread only.
template <class T>
class Registered {
public:
    // The live instances, read through as T*.
    class List {
    public:
        class Iterator {
        public:
            using iterator_category = std::forward_iterator_tag;
            using value_type = T*;
            using difference_type = std::ptrdiff_t;
            using pointer = T* const*;
            using reference = T*;

            Iterator() = default;
            explicit Iterator(typename std::vector<Registered*>::const_iterator position) : at(position) {}
            T* operator*() const { return static_cast<T*>(*at); }
            Iterator& operator++() {
                ++at;
                return *this;
            }
            Iterator operator++(int) { return Iterator(at++); }
            bool operator==(const Iterator&) const = default;

        private:
            typename std::vector<Registered*>::const_iterator at;
        };

        Iterator begin() const { return Iterator(Items().begin()); }
        Iterator end() const { return Iterator(Items().end()); }
        std::size_t size() const { return Items().size(); }
        bool empty() const { return Items().empty(); }
        T* operator[](std::size_t index) const { return static_cast<T*>(Items()[index]); }
    };

    static List All() { return {}; }

protected:
    Registered() { Items().push_back(this); }
    Registered(const Registered&) : Registered() {}
    // Membership goes with the instance, not with its values.
    Registered& operator=(const Registered&) { return *this; }
    ~Registered() {
        auto& items = Items();
        const auto it = std::find(items.begin(), items.end(), this);
        if (it != items.end()) {
            items.erase(it);
        }
    }

private:
    static std::vector<Registered*>& Items() {
        static std::vector<Registered*> items;
        return items;
    }
};

}  // namespace platform
