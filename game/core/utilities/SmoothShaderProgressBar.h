#pragma once

#include <memory>

#include "platform/engine/Component.h"
#include "platform/render/Material.h"

namespace Korvel::Hushling::Utilities {

// A bar drawn by a shader that moves smoothly to each new value: every frame the shown value eases from where it
// is towards the target by smoothstep at t = (now - startTime) / duration, and is written into the material's
// float "_ProgressBar". Main thread only.
class SmoothShaderProgressBar : public Engine::Component {
public:
    static constexpr const char* progressBarKey = "_ProgressBar";

    // Editor field: duration (seconds).
    void Fields(Engine::FieldVisitor& visitor) override;

    // The bar's material; when none is set, this object's renderer's own material instance at Awake.
    std::shared_ptr<Platform::Render::Material> barMaterial;
    float duration = 0.5f;

    float Value() const { return currentValue; }
    // A new target restarts the move from now; the target it already moves to changes nothing.
    void SetValue(float value);
    void SetValueImmediately(float value);

    float TargetValue() const { return targetValue; }
    float StartTime() const { return startTime; }

protected:
    void Awake() override;
    void Update() override;

private:
    void Write();

    float currentValue = 0.0f;
    float targetValue = 0.0f;
    float startTime = 0.0f;
};

}  // namespace Korvel::Hushling::Utilities
