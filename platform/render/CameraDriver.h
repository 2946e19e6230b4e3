#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/render/VirtualCamera.h"

namespace Korvel::Platform::Render {

// Sits on the main camera and puts it at the live virtual camera's pose every frame, after the late updates.
// When the live camera changes it blends from the pose it showed over defaultBlend seconds (eased in and out).
// Main thread only.
class CameraDriver final : public Engine::Component {
public:
    ~CameraDriver() override;

    // Editor fields: defaultBlend, ignoreTimeScale.
    void Fields(Engine::FieldVisitor& visitor) override;

    float defaultBlend = 2.0f;
    bool ignoreTimeScale = false;

    // The top-level camera followed now; nullptr when none is enabled.
    CameraBase* ActiveVirtualCamera() const { return active.Get(); }
    bool IsBlending() const { return blendDuration > 0.0f && blendElapsed < blendDuration; }
    // 0..1 through the blend under way (1 when none).
    float BlendProgress() const;

    // Follows the live camera by deltaTime seconds (the render step calls this).
    void Drive(float deltaTime);

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    Engine::Ref<CameraBase> active;
    CameraPose shown;
    bool hasShown = false;
    CameraPose blendFrom;
    float blendElapsed = 0.0f;
    float blendDuration = 0.0f;
};

}  // namespace Korvel::Platform::Render
