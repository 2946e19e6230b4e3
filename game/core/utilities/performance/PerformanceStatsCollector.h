#pragma once

#include <cstdint>
#include <limits>

#include "game/core/utilities/TypeName.h"
#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"

namespace Korvel::Utilities::Performance {

// A sampled statistic (the non-generic side of PerformanceStatsCollector<T>): while running, counts frames and,
// once `samplingInterval` unscaled seconds have passed since the last sample, takes GetCurrentValue(now) and
// folds it into Min, Max and the running Average. Nothing in the game starts one; developer overlays do.
class PerformanceStatsCollectorBase : public Engine::Component {
public:
    void StartCounter(float samplingInterval);
    void StopCounter() { isRunning = false; }

    float Min() const { return min; }
    float Max() const { return max; }
    float CurrentValue() const { return currentValue; }
    double Average() const { return average; }
    int64_t SampleCount() const { return sampleCount; }
    bool IsRunning() const { return isRunning; }

protected:
    virtual float GetCurrentValue(float unscaledTime) = 0;
    void Update() override;

    float LastSampleTime = 0;
    int32_t IntervalFrameCount = 0;

private:
    float min = std::numeric_limits<float>::max();
    float max = std::numeric_limits<float>::lowest();
    float currentValue = 0;
    double average = 0;
    float samplingInterval = 1;
    int64_t sampleCount = 0;
    bool isRunning = false;
};

template <class T>
class PerformanceStatsCollector : public PerformanceStatsCollectorBase {
public:
    // A new object named after T carrying a T.
    static T* Create() { return Engine::GameObject::Create(SimpleTypeName<T>())->template AddComponent<T>(); }
};

// Frames per second over each sampling interval, counting the current frame.
class FPSCollector : public PerformanceStatsCollector<FPSCollector> {
protected:
    float GetCurrentValue(float unscaledTime) override {
        return static_cast<float>(IntervalFrameCount) / (unscaledTime - LastSampleTime);
    }
};

}  // namespace Korvel::Utilities::Performance
