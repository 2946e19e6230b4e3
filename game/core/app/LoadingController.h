#pragma once

#include "platform/engine/Event.h"

namespace Korvel::Hushling::MainGame {

enum class LoadingType { Progress = 0, Circle = 1 };

// The application's one loading screen, as a model: code running a long operation enables it, feeds it progress
// increments and disables it; the view only listens. No nesting: one Disable closes it whatever preceded it.
// Progress is summed in 32-bit floats, as the view sums it (0.2 + 0.5 + 0.2 + 0.1 reaches exactly 1 in float).
class LoadingController {
public:
    static constexpr float minProgressValue = 0;
    static constexpr float maxProgressValue = 1;

    Engine::Event<LoadingType> LoadingScreenEnabled;
    Engine::Event<LoadingType> LoadingScreenDisabled;
    // The increment just added, and whether the accumulated progress has reached 1.
    Engine::Event<float, bool> LoadingProgressUpdated;

    void Enable(LoadingType type);
    void Disable();
    void SetProgress(float increment);
    bool IsActive() const { return isActive; }
    LoadingType CurrentType() const { return currentProgressType; }
    float CurrentProgress() const { return currentProgressValue; }

private:
    bool isActive = false;
    float currentProgressValue = minProgressValue;
    LoadingType currentProgressType = LoadingType::Progress;
};

}  // namespace Korvel::Hushling::MainGame
