/*
 * Delivers a task's outcome to whoever waits for it and hands suspended coroutines to the runtime.
 * Completion goes through Notify and a lost producer through Abandon, while frame and delay waits
 * go straight to the runtime.
 */
#include "platform/engine/Task.h"

#include <string>

#include "platform/engine/Log.h"
#include "platform/engine/Runtime.h"

namespace Korvel::Engine::Detail {

TaskStateBase::TaskStateBase() : runtime(Runtime::Current()) {}

TaskStateBase::~TaskStateBase() {
    if (!error || observed)
        return;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        Log::Error(std::string("Unobserved task error: ") + e.what());
    } catch (...) {
        Log::Error("Unobserved task error: unknown error");
    }
}

void TaskStateBase::Notify() {
    if (continuation) {
        // The waiting frame counts as an observer because its await_resume rethrows the error.
        // Clearing the handle keeps Abandon from destroying a frame that is already queued.
        observed = true;
        ResumeOnMainThread(runtime, std::exchange(continuation, {}));
    }
    auto pending = std::move(callbacks);
    callbacks.clear();
    for (auto& callback : pending) {
        try {
            callback();
        } catch (const std::exception& e) {
            Log::Error(std::string("Task completion callback failed: ") + e.what());
        }
    }
}

// Destroying a suspended Task coroutine destroys its promise too, which abandons its own state, so
// a chain of waiters goes down together.
void TaskStateBase::Abandon() {
    callbacks.clear();
    if (auto c = std::exchange(continuation, {}))
        c.destroy();
}

void ResumeOnMainThread(Runtime* runtime, std::coroutine_handle<> handle) {
    if (runtime == nullptr)
        runtime = Runtime::Current();
    if (runtime == nullptr) {
        // With no runtime there is no queue, so the coroutine continues inside this call.
        handle.resume();
        return;
    }
    runtime->PostResume(handle);
}

}  // namespace Korvel::Engine::Detail

namespace Korvel::Engine {

void NextFrameTask::await_suspend(std::coroutine_handle<> h) const {
    Runtime* runtime = Runtime::Current();
    if (runtime == nullptr) {
        h.resume();
        return;
    }
    runtime->ResumeNextFrame(h);
}

void DelayTask::await_suspend(std::coroutine_handle<> h) const {
    Runtime* runtime = Runtime::Current();
    if (runtime == nullptr) {
        h.resume();
        return;
    }
    runtime->ResumeAfter(h, seconds);
}

}  // namespace Korvel::Engine
