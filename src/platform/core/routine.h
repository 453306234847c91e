#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <utility>

#include "platform/compat/coroutine.h"
#include "platform/core/async_operation.h"
#include "platform/core/time.h"

namespace platform {

// Waits a routine can co_await:
//   co_await WaitSeconds{5};           engine time; resumes, after the updates, on the first later frame
//   whose
//                                      time >= the time it began waiting + seconds (within 1e-9 s)
//   co_await NextFrame{};              resumes on the next frame, after the updates
//   co_await EndOfFrame{};             resumes at the end of this frame (after render and UI)
//   co_await WaitUntil{[&] { ... }};   goes on at once when already true, else checked after the updates of
//                                      each later frame
//   co_await operation;                an AsyncOperation&: as WaitUntil{IsDone()}; it must outlive the wait
//   co_await OtherRoutine(...);        runs a nested routine to its end; its exception propagates
struct WaitSeconds {
    double Seconds;
};
struct NextFrame {};
struct EndOfFrame {};
template <class F>
struct WaitUntil {
    F Condition;
};
template <class F>
WaitUntil(F) -> WaitUntil<F>;

// A coroutine started on a behaviour with Behaviour::StartRoutine. It runs at once up to its first wait, then
// is resumed by the frame loop; it ends when its body returns, when it throws (the message is logged), or
// when its behaviour is destroyed, its object deactivated or StopAllRoutines called.
class Routine {
public:
    enum class Wait : std::uint8_t { None, Seconds, NextFrame, EndOfFrame, Until, Operation, Child };

    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    struct FinalAwaiter {
        bool await_ready() noexcept { return false; }
        std::coroutine_handle<> await_suspend(Handle self) noexcept;
        void await_resume() noexcept {}
    };

    struct promise_type {
        Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { exception = std::current_exception(); }

        // Coroutine frames come from a per-thread pool of recycled blocks, so steady-state routines (nested
        // ones included) do not touch the heap.
        static void* operator new(std::size_t size);
        static void operator delete(void* frame, std::size_t size) noexcept;

        auto await_transform(WaitSeconds wait);
        auto await_transform(NextFrame wait);
        auto await_transform(EndOfFrame wait);
        template <class F>
        auto await_transform(WaitUntil<F> wait);
        auto await_transform(const AsyncOperation& operation);
        auto await_transform(Routine child);

        // Suspends with `kind`, stamped with the current frame and routine pass.
        void Suspend(Wait kind);
        void Resumed() { wait = Wait::None; }

        Wait wait = Wait::None;
        std::int64_t waitFrame = 0;
        std::uint64_t waitPass = 0;
        double resumeTime = 0.0;
        bool (*condition)(void*) = nullptr;
        void* conditionContext = nullptr;
        const AsyncOperation* operation = nullptr;
        Handle parent;
        Handle child;
        std::exception_ptr exception;
    };

    Routine() = default;
    Routine(Routine&& other) noexcept : handle(std::exchange(other.handle, {})) {}
    Routine& operator=(Routine&& other) noexcept;
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine();

    bool Valid() const { return static_cast<bool>(handle); }
    // Takes the coroutine frame over (the scheduler owns it from then on).
    Handle Release() { return std::exchange(handle, {}); }

    // Serial number of the routine pass in progress or last begun; waits stamp it so that a pass resumes only
    // routines that were waiting before it began.
    static std::uint64_t CurrentPass() { return currentPass; }
    static void BeginPass() { ++currentPass; }

private:
    explicit Routine(Handle h) : handle(h) {}
    Handle handle;
    static inline std::uint64_t currentPass = 0;
};

// Names a started routine; empty when the routine could not be started. Stays set after the routine ends.
struct RoutineHandle {
    std::uint64_t Id = 0;
    explicit operator bool() const { return Id != 0; }
    friend bool operator==(RoutineHandle a, RoutineHandle b) { return a.Id == b.Id; }
};

inline void Routine::promise_type::Suspend(Wait kind) {
    wait = kind;
    waitFrame = Time::FrameCount();
    waitPass = Routine::CurrentPass();
}

inline auto Routine::promise_type::await_transform(WaitSeconds w) {
    struct Awaiter {
        promise_type* promise;
        double seconds;
        bool await_ready() const noexcept { return false; }
        void await_suspend(Handle) noexcept {
            promise->Suspend(Wait::Seconds);
            promise->resumeTime = Time::Now() + (seconds > 0.0 ? seconds : 0.0);
        }
        void await_resume() noexcept { promise->Resumed(); }
    };
    return Awaiter{this, w.Seconds};
}

inline auto Routine::promise_type::await_transform(NextFrame) {
    struct Awaiter {
        promise_type* promise;
        bool await_ready() const noexcept { return false; }
        void await_suspend(Handle) noexcept { promise->Suspend(Wait::NextFrame); }
        void await_resume() noexcept { promise->Resumed(); }
    };
    return Awaiter{this};
}

inline auto Routine::promise_type::await_transform(EndOfFrame) {
    struct Awaiter {
        promise_type* promise;
        bool await_ready() const noexcept { return false; }
        void await_suspend(Handle) noexcept { promise->Suspend(Wait::EndOfFrame); }
        void await_resume() noexcept { promise->Resumed(); }
    };
    return Awaiter{this};
}

template <class F>
auto Routine::promise_type::await_transform(WaitUntil<F> w) {
    // The awaiter lives in the coroutine frame while suspended, so the condition can be called through a
    // plain pointer without any allocation.
    struct Awaiter {
        promise_type* promise;
        F condition;
        bool await_ready() { return static_cast<bool>(condition()); }
        void await_suspend(Handle) noexcept {
            promise->Suspend(Wait::Until);
            promise->condition = [](void* context) {
                return static_cast<bool>((*static_cast<F*>(context))());
            };
            promise->conditionContext = &condition;
        }
        void await_resume() noexcept {
            promise->Resumed();
            promise->condition = nullptr;
            promise->conditionContext = nullptr;
        }
    };
    return Awaiter{this, std::move(w.Condition)};
}

inline auto Routine::promise_type::await_transform(const AsyncOperation& op) {
    struct Awaiter {
        promise_type* promise;
        const AsyncOperation* operation;
        bool await_ready() const { return operation->IsDone(); }
        void await_suspend(Handle) noexcept {
            promise->Suspend(Wait::Operation);
            promise->operation = operation;
        }
        void await_resume() noexcept {
            promise->Resumed();
            promise->operation = nullptr;
        }
    };
    return Awaiter{this, &op};
}

inline auto Routine::promise_type::await_transform(Routine nested) {
    struct Awaiter {
        promise_type* promise;
        Routine child;
        bool await_ready() const noexcept { return !child.handle || child.handle.done(); }
        std::coroutine_handle<> await_suspend(Handle self) noexcept {
            promise->Suspend(Wait::Child);
            promise->child = child.handle;
            child.handle.promise().parent = self;
            return child.handle;
        }
        void await_resume() {
            promise->Resumed();
            promise->child = {};
            if (child.handle && child.handle.promise().exception) {
                std::rethrow_exception(child.handle.promise().exception);
            }
        }
    };
    return Awaiter{this, std::move(nested)};
}

inline std::coroutine_handle<> Routine::FinalAwaiter::await_suspend(Handle self) noexcept {
    Handle parent = self.promise().parent;
    if (parent) {
        return parent;
    }
    return std::noop_coroutine();
}

inline Routine& Routine::operator=(Routine&& other) noexcept {
    if (this != &other) {
        if (handle) {
            handle.destroy();
        }
        handle = std::exchange(other.handle, {});
    }
    return *this;
}

inline Routine::~Routine() {
    if (handle) {
        handle.destroy();
    }
}

}  // namespace platform
