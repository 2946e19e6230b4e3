#pragma once

#include <exception>
#include <functional>
#include <string_view>
#include <utility>

namespace Korvel::Utilities {

// Runs a callback and turns an escaping error into a report and a default result: the library log facade
// (KVLogger, level Error, all channels) and then, when one is installed for the current runtime, the error
// handler. Errors inside the report itself go to the engine error log. Nothing escapes. Main thread only.
class SafeInvoke {
public:
    // message, trace (what the error carries; C++ errors carry none), log type ("error").
    using ErrorHandler = std::function<void(std::string_view, std::string_view, std::string_view)>;

    static void Invoke(const std::function<void()>& action);

    template <class F, class T>
    static T InvokeWithResult(F&& function, T defaultResult) {
        try {
            return std::forward<F>(function)();
        } catch (...) {
            Report(std::current_exception());
            return defaultResult;
        }
    }

    // The current runtime's handler; none is installed by the game.
    static void SetErrorHandler(ErrorHandler handler);

private:
    static void Report(std::exception_ptr error);
};

}  // namespace Korvel::Utilities
