/*
 * Polls conditions from coroutines that yield between tests, and turns seconds into whole
 * milliseconds. Both waits also look at the current runtime, so a condition that never holds
 * cannot keep them looping after play stops.
 */
#include "game/core/utilities/TaskUtility.h"

#include <cmath>
#include <limits>

#include "platform/engine/Runtime.h"

namespace Korvel::Hushling::Utilities {

namespace {
bool Playing() {
    auto* runtime = Engine::Runtime::Current();
    return runtime != nullptr && runtime->IsPlaying();
}
}  // namespace

Engine::Task<> TaskUtility::WaitUntil(std::function<bool()> predicate) {
    // An empty predicate counts as false, so the wait then lasts until play stops.
    while (!(predicate && predicate())) {
        if (!Playing())
            co_return;
        co_await Engine::Yield();
    }
}

Engine::Task<> TaskUtility::WaitUntilWithTimeout(std::function<bool()> predicate, std::function<bool()> timeout) {
    for (;;) {
        if (predicate && predicate())
            co_return;
        if (timeout && timeout())
            co_return;
        if (!Playing())
            co_return;
        co_await Engine::Yield();
    }
}

int32_t TaskUtility::GetDelayDuration(float seconds) {
    // Floor rounds downwards for negatives too: -0.0015 s becomes -2, not -1.
    float milliseconds = std::floor(seconds * 1000.0f);
    if (std::isnan(milliseconds))
        return 0;
    // As a float this literal is 2147483648, the first value too large for the cast, which would
    // be undefined there.
    if (milliseconds >= 2147483647.0f)
        return std::numeric_limits<int32_t>::max();
    if (milliseconds <= -2147483648.0f)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(milliseconds);
}

}  // namespace Korvel::Hushling::Utilities
