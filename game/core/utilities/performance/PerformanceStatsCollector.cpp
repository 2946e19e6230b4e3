/*
 * Samples a value once per interval and folds it into running statistics. StartCounter resets the
 * figures and opens the first interval; Update, run per frame, does the rest.
 */
#include "game/core/utilities/performance/PerformanceStatsCollector.h"

#include <algorithm>

#include "platform/engine/Time.h"

namespace Korvel::Utilities::Performance {

void PerformanceStatsCollectorBase::StartCounter(float interval) {
    samplingInterval = interval;
    average = 0;
    // Opposite extremes, so the first sample replaces both.
    min = std::numeric_limits<float>::max();
    max = std::numeric_limits<float>::lowest();
    sampleCount = 0;
    IntervalFrameCount = 0;
    LastSampleTime = Engine::Time::UnscaledTime();
    isRunning = true;
}

void PerformanceStatsCollectorBase::Update() {
    if (!isRunning)
        return;
    ++IntervalFrameCount;
    float now = Engine::Time::UnscaledTime();
    if (!(now > LastSampleTime + samplingInterval))
        return;
    // Must precede the two resets below: FPSCollector divides the frame count by the time since
    // LastSampleTime.
    currentValue = GetCurrentValue(now);
    IntervalFrameCount = 0;
    LastSampleTime = now;
    min = std::min(min, currentValue);
    max = std::max(max, currentValue);
    ++sampleCount;
    // Incremental mean, no sum kept: samples 60 then 30 give 60, then 60 + (30 - 60) / 2 = 45.
    average += (currentValue - average) / static_cast<double>(sampleCount);
}

}  // namespace Korvel::Utilities::Performance
