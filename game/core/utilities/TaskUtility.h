#pragma once

#include <cstdint>
#include <functional>

#include "platform/engine/Task.h"

namespace Korvel::Hushling::Utilities {

// Asynchronous waits that poll a condition once per frame, on the main thread.
class TaskUtility {
public:
    // Completes as soon as `predicate()` holds: tested during the call (an already true predicate completes the
    // task before it returns), then once per frame. Also completes, normally, once the application stops
    // playing. An error raised by the predicate faults the task.
    static Engine::Task<> WaitUntil(std::function<bool()> predicate);
    // The same loop testing `predicate()` then `timeout()` (a condition, not a duration); completes when either
    // holds. The two endings are not told apart: callers test their own condition afterwards.
    static Engine::Task<> WaitUntilWithTimeout(std::function<bool()> predicate, std::function<bool()> timeout);
    // floor(seconds x 1000) in 32-bit float arithmetic, as whole milliseconds; clamped to the 32-bit range, 0
    // for NaN.
    static int32_t GetDelayDuration(float seconds);
};

}  // namespace Korvel::Hushling::Utilities
