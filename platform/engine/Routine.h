#pragma once

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <utility>

namespace Korvel::Engine {

class RoutineRunner;

// Names one started routine. Stale handles (the routine ended, the slot was reused) name nothing.
struct RoutineHandle {
    uint32_t slot = 0;
    uint32_t generation = 0;
    explicit operator bool() const { return generation != 0; }
    friend bool operator==(const RoutineHandle&, const RoutineHandle&) = default;
};

// The waits a routine can co_await. Every wait but WaitForEndOfFrame and a nested routine lasts at least until
// the next frame; WaitUntil/WaitWhile whose condition already allows going on do not suspend at all.
struct WaitForSeconds {
    float seconds;  // scaled time
};
struct WaitForSecondsRealtime {
    float seconds;  // unscaled real time
};
struct WaitUntil {
    std::function<bool()> predicate;
};
struct WaitWhile {
    std::function<bool()> predicate;
};
struct NextFrame {};
struct WaitForEndOfFrame {};
// Waits until an already started routine has ended (or was stopped).
struct WaitForRoutine {
    RoutineHandle handle;
};

namespace Detail {
enum class WaitKind : uint8_t { None, Seconds, Realtime, Until, NextFrame, EndOfFrame, Child };
struct PendingWait {
    WaitKind kind = WaitKind::None;
    double until = 0;
    int64_t frame = 0;  // the frame the wait began in
    std::function<bool()> predicate;
    bool negate = false;
    RoutineHandle child{};
};
}  // namespace Detail

// A frame-stepped routine: a coroutine that the runtime resumes from its frame. Create one by calling a function
// returning Routine, and start it on a host with Component::StartCoroutine (or CoroutineHelper-like runners).
// Not started, it does nothing and is freed with this object. co_await another Routine to run it nested.
class Routine {
public:
    struct promise_type {
        RoutineRunner* runner = nullptr;
        RoutineHandle self{};
        Detail::PendingWait wait;
        std::exception_ptr error;

        Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }

        struct SuspendAwaiter {
            bool ready;
            bool await_ready() const noexcept { return ready; }
            void await_suspend(std::coroutine_handle<>) const noexcept {}
            void await_resume() const noexcept {}
        };
        SuspendAwaiter await_transform(WaitForSeconds w);
        SuspendAwaiter await_transform(WaitForSecondsRealtime w);
        SuspendAwaiter await_transform(WaitUntil w);
        SuspendAwaiter await_transform(WaitWhile w);
        SuspendAwaiter await_transform(NextFrame);
        SuspendAwaiter await_transform(WaitForEndOfFrame);
        SuspendAwaiter await_transform(WaitForRoutine w);

        struct ChildAwaiter {
            promise_type* parent;
            std::coroutine_handle<promise_type> child;
            bool await_ready() const noexcept { return !child; }
            bool await_suspend(std::coroutine_handle<>);
            void await_resume() const noexcept {}
        };
        ChildAwaiter await_transform(Routine&& child) { return ChildAwaiter{this, child.Release()}; }
    };

    Routine() = default;
    Routine(Routine&& other) noexcept : handle(std::exchange(other.handle, {})) {}
    Routine& operator=(Routine&& other) noexcept {
        if (this != &other) {
            Destroy();
            handle = std::exchange(other.handle, {});
        }
        return *this;
    }
    ~Routine() { Destroy(); }

    explicit operator bool() const { return static_cast<bool>(handle); }

private:
    friend class RoutineRunner;
    explicit Routine(std::coroutine_handle<promise_type> h) : handle(h) {}
    std::coroutine_handle<promise_type> Release() { return std::exchange(handle, {}); }
    void Destroy() {
        if (handle)
            handle.destroy();
        handle = {};
    }
    std::coroutine_handle<promise_type> handle;
};

}  // namespace Korvel::Engine
