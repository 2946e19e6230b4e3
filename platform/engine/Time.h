#pragma once

#include <cstdint>

namespace Korvel::Engine {

// The clock of one runtime, advanced once per frame by Runtime::Step. Seconds are doubles inside; the engine-style
// accessors of Time return floats like the game expects.
struct TimeState {
    int64_t frameCount = 0;
    double time = 0;          // scaled seconds since start
    double deltaTime = 0;     // scaled seconds of this frame
    double unscaledTime = 0;  // real seconds since start, frame-aligned
    double unscaledDeltaTime = 0;
    double realtimeSinceStartup = 0;  // read from the clock source
    double fixedTime = 0;
    double fixedDeltaTime = 0.02;
    double maximumDeltaTime = 1.0 / 3.0;
    double timeScale = 1.0;
    bool inFixedStep = false;
    // What DeltaTime answers: the fixed step inside one, else this frame's; kept by the runtime as the frame
    // enters and leaves its fixed steps, since every per-frame hook reads it.
    float hookDeltaTime = 0;
};

namespace Detail {
// The clock of the current runtime (see Runtime::Scope), null outside one: DeltaTime, which nearly every
// per-frame hook reads, reads it without a call.
extern thread_local constinit const TimeState* currentClock;
}  // namespace Detail

// Static access to the current runtime's clock. Inside a fixed step DeltaTime is the fixed step.
namespace Time {
inline float DeltaTime() {
    const TimeState* s = Detail::currentClock;
    return s == nullptr ? 0.0f : s->hookDeltaTime;
}
float UnscaledDeltaTime();
float time();
float UnscaledTime();
double TimeAsDouble();
float RealtimeSinceStartup();
double RealtimeSinceStartupAsDouble();
float FixedDeltaTime();
void SetFixedDeltaTime(float seconds);
float FixedTime();
int FrameCount();
float TimeScale();
void SetTimeScale(float scale);
}  // namespace Time

}  // namespace Korvel::Engine
