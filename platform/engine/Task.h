#pragma once

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace Korvel::Engine {

class Runtime;

namespace Detail {
// Shared by a task's coroutine frame and every Task object naming it.
struct TaskStateBase {
    Runtime* runtime = nullptr;
    bool done = false;
    bool observed = false;
    std::exception_ptr error;
    std::coroutine_handle<> continuation;  // resumed from the runtime's queue once done
    std::vector<std::function<void()>> callbacks;

    TaskStateBase();
    ~TaskStateBase();  // logs an error nobody observed
    void Complete() {
        done = true;
        Notify();
    }
    // Resumes the awaiting frame from the runtime's queue and runs the completion callbacks.
    void Notify();
    // The producer went away without completing (runtime shutdown): frames waiting on it are destroyed too, so
    // nothing leaks and nothing resumes into freed memory.
    void Abandon();
};
template <class T>
struct TaskState : TaskStateBase {
    std::optional<T> value;
};
template <>
struct TaskState<void> : TaskStateBase {};

void ResumeOnMainThread(Runtime* runtime, std::coroutine_handle<> handle);
}  // namespace Detail

// Compiler note (GCC 12): a temporary made inside a co_await expression may be destroyed twice. Never write
// `co_await F([captures] {...})` with captures that own something (a shared_ptr, a string): build the lambda or
// std::function in a named local first, then `co_await F(local)`.
//
// An asynchronous method: it starts at once and runs synchronously to its first co_await; it resumes on the main
// thread from the runtime's queue, never on another thread. Results and errors are read by co_await or Result().
// A task whose error nobody observes logs it when the last reference goes; it never takes the frame loop down.
template <class T = void>
class Task {
public:
    using State = Detail::TaskState<T>;

    struct PromiseBase {
        std::shared_ptr<State> state = std::make_shared<State>();
        std::suspend_never initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() const noexcept { return false; }
            template <class P>
            void await_suspend(std::coroutine_handle<P> h) noexcept {
                auto state = h.promise().state;
                state->done = true;
                h.destroy();
                state->Notify();
            }
            void await_resume() const noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void unhandled_exception() { state->error = std::current_exception(); }
        ~PromiseBase() {
            if (!state->done)
                state->Abandon();
        }
    };
    struct ValuePromise : PromiseBase {
        template <class U>
        void return_value(U&& value) {
            this->state->value.emplace(std::forward<U>(value));
        }
    };
    struct VoidPromise : PromiseBase {
        void return_void() {}
    };
    struct promise_type : std::conditional_t<std::is_void_v<T>, VoidPromise, ValuePromise> {
        Task get_return_object() { return Task(this->state); }
    };

    Task() = default;
    explicit Task(std::shared_ptr<State> s) : state(std::move(s)) {}

    bool IsValid() const { return state != nullptr; }
    bool IsCompleted() const { return state && state->done; }
    bool IsFaulted() const { return state && state->done && state->error; }

    using ResultType = std::conditional_t<std::is_void_v<T>, void, T>;

    // Only once completed. Rethrows the task's error; the value is copied out.
    ResultType Result() const {
        state->observed = true;
        if (state->error)
            std::rethrow_exception(state->error);
        if constexpr (!std::is_void_v<T>)
            return *state->value;
    }

    // Runs `callback` on the main thread when the task completes (at once when it already has).
    void OnCompleted(std::function<void()> callback) const {
        if (!state)
            return;
        state->observed = true;
        if (state->done) {
            callback();
        } else {
            state->callbacks.push_back(std::move(callback));
        }
    }

    bool await_ready() const noexcept { return !state || state->done; }
    void await_suspend(std::coroutine_handle<> continuation) const { state->continuation = continuation; }
    ResultType await_resume() const {
        if (!state) {
            if constexpr (std::is_void_v<T>) {
                return;
            } else {
                return T{};
            }
        }
        return Result();
    }

    static Task FromResult() requires std::is_void_v<T> {
        auto s = std::make_shared<State>();
        s->done = true;
        return Task(s);
    }
    template <class U>
    static Task FromResult(U&& value) requires(!std::is_void_v<T>) {
        auto s = std::make_shared<State>();
        s->value.emplace(std::forward<U>(value));
        s->done = true;
        return Task(s);
    }

private:
    template <class U>
    friend class TaskCompletionSource;
    std::shared_ptr<State> state;
};

// A task completed by hand (from a callback). Destroying the source without completing abandons the task.
template <class T = void>
class TaskCompletionSource {
public:
    TaskCompletionSource() : state(std::make_shared<Detail::TaskState<T>>()) {}
    TaskCompletionSource(TaskCompletionSource&&) noexcept = default;
    TaskCompletionSource& operator=(TaskCompletionSource&&) noexcept = default;
    ~TaskCompletionSource() {
        if (state && !state->done)
            state->Abandon();
    }

    Task<T> GetTask() const { return Task<T>(state); }
    bool IsCompleted() const { return state && state->done; }

    template <class U = T>
    bool TrySetResult(U&& value) requires(!std::is_void_v<T>) {
        if (!state || state->done)
            return false;
        state->value.emplace(std::forward<U>(value));
        state->Complete();
        return true;
    }
    bool TrySetResult() requires std::is_void_v<T> {
        if (!state || state->done)
            return false;
        state->Complete();
        return true;
    }
    bool TrySetException(std::exception_ptr error) {
        if (!state || state->done)
            return false;
        state->error = std::move(error);
        state->Complete();
        return true;
    }

private:
    std::shared_ptr<Detail::TaskState<T>> state;
};

// co_await inside a Task: resume on the next frame.
struct NextFrameTask {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) const;
    void await_resume() const noexcept {}
};
inline NextFrameTask Yield() {
    return {};
}

// co_await inside a Task: resume once `seconds` of scaled time have passed (at least one frame later).
struct DelayTask {
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) const;
    void await_resume() const noexcept {}
};
inline DelayTask Delay(float seconds) {
    return {seconds};
}

}  // namespace Korvel::Engine
