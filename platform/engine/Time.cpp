/*
 * Answers questions about time from the clock of the current runtime, which is looked up anew on
 * each call here. Without a runtime, reads fall back to defaults and the setters do nothing.
 */
#include "platform/engine/Time.h"

#include "platform/engine/Runtime.h"

namespace Korvel::Engine::Detail {
thread_local constinit const TimeState* currentClock = nullptr;
}  // namespace Korvel::Engine::Detail

namespace Korvel::Engine::Time {

namespace {
const TimeState& State() {
    // Outside a runtime this gives zero times, but a fixed step of 0.02 and a time scale of 1.
    static const TimeState none{};
    Runtime* runtime = Runtime::Current();
    return runtime != nullptr ? runtime->Clock() : none;
}
}  // namespace

float UnscaledDeltaTime() {
    return static_cast<float>(State().unscaledDeltaTime);
}
float time() {
    const TimeState& s = State();
    return static_cast<float>(s.inFixedStep ? s.fixedTime : s.time);
}
float UnscaledTime() {
    return static_cast<float>(State().unscaledTime);
}
double TimeAsDouble() {
    return State().time;
}
float RealtimeSinceStartup() {
    return static_cast<float>(RealtimeSinceStartupAsDouble());
}
double RealtimeSinceStartupAsDouble() {
    Runtime* runtime = Runtime::Current();
    return runtime != nullptr ? runtime->RealtimeNow() : 0.0;
}
float FixedDeltaTime() {
    return static_cast<float>(State().fixedDeltaTime);
}
void SetFixedDeltaTime(float seconds) {
    if (Runtime* runtime = Runtime::Current(); runtime != nullptr && seconds > 0) {
        TimeState& clock = runtime->Clock();
        clock.fixedDeltaTime = seconds;
        // DeltaTime reads hookDeltaTime, so a change made during a fixed step must be copied there
        // to show at once.
        if (clock.inFixedStep)
            clock.hookDeltaTime = seconds;
    }
}
float FixedTime() {
    return static_cast<float>(State().fixedTime);
}
int FrameCount() {
    return static_cast<int>(State().frameCount);
}
float TimeScale() {
    return static_cast<float>(State().timeScale);
}
// Zero is accepted here, unlike for the fixed step; a negative or NaN scale leaves the old one.
void SetTimeScale(float scale) {
    if (Runtime* runtime = Runtime::Current(); runtime != nullptr && scale >= 0)
        runtime->Clock().timeScale = scale;
}

}  // namespace Korvel::Engine::Time
