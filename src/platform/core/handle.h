#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace platform {

// Base of what the scene owns and hands out weak handles to: scene objects and components. Every live
// instance holds a slot in a process-wide table; when it dies the slot's generation moves on, so a Handle to
// it reads as none from then on. Main thread only.
class Handled {
public:
    Handled();
    // A copy is a new instance with a slot of its own.
    Handled(const Handled&);
    Handled& operator=(const Handled&) = delete;
    virtual ~Handled();

    std::uint32_t SlotIndex() const { return slot; }
    std::uint32_t Generation() const { return generation; }

    // True while (slot, generation) names a live instance.
    static bool IsLive(std::uint32_t slot, std::uint32_t generation);

private:
    std::uint32_t slot;
    std::uint32_t generation;
};

// Non-owning, liveness-checked pointer to a scene object or component: Get() is null once the target has been
// destroyed (at the end of the frame in which Destroy was called).
template <class T>
class Handle {
public:
    Handle() = default;
    Handle(std::nullptr_t) {}
    Handle(T* target) : ptr(target) {
        if (target != nullptr) {
            slot = target->SlotIndex();
            generation = target->Generation();
        }
    }
    Handle(T& target) : Handle(&target) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Handle(const Handle<U>& other) : ptr(other.ptr), slot(other.slot), generation(other.generation) {}

    T* Get() const { return ptr != nullptr && Handled::IsLive(slot, generation) ? ptr : nullptr; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    void Reset() { *this = Handle(); }

    // Equal when both name the same live target or both read as none.
    friend bool operator==(const Handle& a, const Handle& b) { return a.Get() == b.Get(); }
    friend bool operator==(const Handle& a, std::nullptr_t) { return a.Get() == nullptr; }

private:
    template <class>
    friend class Handle;
    T* ptr = nullptr;
    std::uint32_t slot = 0;
    std::uint32_t generation = 0;
};

}  // namespace platform
