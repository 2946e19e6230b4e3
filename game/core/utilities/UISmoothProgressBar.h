#pragma once

#include "platform/ui/Slider.h"

namespace Korvel::Hushling::Utilities {

// A slider that moves smoothly to each value set from code: every frame the shown value eases from where it is
// towards the target by smoothstep at t = (now - startTime) / speed. Pointer input on the slider still sets the
// shown value at once. Main thread only.
class UISmoothProgressBar : public Platform::Ui::Slider {
public:
    // Editor field: speed (seconds the move takes), besides the slider's own.
    void Fields(Engine::FieldVisitor& visitor) override;

    float speed = 0.5f;

    // The shown value.
    float value() const { return Slider::value(); }
    // A new target restarts the move from now; the target it already moves to changes nothing. The target is
    // held to the slider's range (and whole numbers), since the shown value can never pass it.
    void SetValue(float value);

    float TargetValue() const { return targetValue; }
    float StartTime() const { return startTime; }

protected:
    void Start() override;
    void Update() override;

private:
    float targetValue = 0.0f;
    float startTime = 0.0f;
    bool started = false;
};

}  // namespace Korvel::Hushling::Utilities
