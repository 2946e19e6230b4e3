/*
 * Contains callback errors: Invoke catches whatever escapes and passes it to Report, which logs
 * the message and then calls the handler stored with the current runtime. Each reporting stage has
 * its own catch, so a failing logger does not keep the handler from running.
 */
#include "game/core/utilities/SafeInvoke.h"

#include <string>

#include "game/core/utilities/log/KVLogger.h"
#include "platform/engine/Log.h"
#include "platform/engine/Runtime.h"

namespace Korvel::Utilities {

namespace {
struct SafeInvokeState {
    SafeInvoke::ErrorHandler errorHandler;
};
// Null without a current runtime; a handler set then is dropped, and reports stop after logging.
SafeInvokeState* State() {
    auto* runtime = Engine::Runtime::Current();
    return runtime != nullptr ? &runtime->Extension<SafeInvokeState>() : nullptr;
}
// Rethrowing is how the type behind an exception_ptr is recovered; errors not derived from
// std::exception get a fixed text.
std::string MessageOf(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown error";
    }
}
}  // namespace

void SafeInvoke::Invoke(const std::function<void()>& action) {
    try {
        // Calling an empty std::function would throw and be reported as an error.
        if (action)
            action();
    } catch (...) {
        Report(std::current_exception());
    }
}

void SafeInvoke::SetErrorHandler(ErrorHandler handler) {
    if (auto* state = State())
        state->errorHandler = std::move(handler);
}

void SafeInvoke::Report(std::exception_ptr error) {
    std::string message = MessageOf(error);
    try {
        Log::KVLogger::Log(message + "\n", Log::LogLevel::Error, -1);
    } catch (const std::exception& facadeError) {
        Engine::Log::Error(message);
        Engine::Log::Error(facadeError.what());
    } catch (...) {
        Engine::Log::Error(message);
    }
    auto* state = State();
    if (state == nullptr || !state->errorHandler)
        return;
    auto handler = state->errorHandler;  // the handler may replace itself
    try {
        handler(message, "", "error");
    } catch (const std::exception& handlerError) {
        Engine::Log::Error(handlerError.what());
    } catch (...) {
        Engine::Log::Error("unknown error in the SafeInvoke error handler");
    }
}

}  // namespace Korvel::Utilities
