#pragma once

#include <string>
#include <vector>

#include "platform/animation/Animator.h"
#include "platform/engine/Ref.h"
#include "platform/render/VirtualCamera.h"

namespace Korvel::Platform::Render {

// Shows one of its virtual cameras by the state an animator's layer plays: each instruction names a state and a
// camera. On a change of camera it blends from where it was to the new camera over the blend for that pair
// (custom blends by camera object name, "**ANY CAMERA**" matching any), else the default blend. A state no
// instruction names keeps the camera shown. Main thread only.
class StateDrivenCamera final : public CameraBase {
public:
    struct Blend {
        std::string from;
        std::string to;
        float time = 0.0f;  // seconds; 0 cuts
    };

    // Editor fields: priority, animatedTarget (object path of the animator), layerIndex, states (state names),
    // cameras (object paths of the virtual cameras, one per state), defaultBlend, customBlends
    // ([{"from", "to", "time"}]).
    void Fields(Engine::FieldVisitor& visitor) override;

    Engine::Ref<Animation::Animator> animatedTarget;
    int layerIndex = 0;
    std::vector<std::string> states;
    std::vector<Engine::Ref<VirtualCamera>> cameras;
    float defaultBlend = 0.5f;
    std::vector<Blend> customBlends;

    void UpdateCameraState(float deltaTime) override;
    const CameraBase* LiveChild() const override;
    bool IsBlending() const { return blendDuration > 0.0f && blendElapsed < blendDuration; }

private:
    VirtualCamera* Pick() const;
    float BlendTime(const VirtualCamera* from, const VirtualCamera* to) const;

    Engine::Ref<VirtualCamera> live;
    CameraPose blendFrom;
    float blendElapsed = 0.0f;
    float blendDuration = 0.0f;
};

void to_json(nlohmann::json& j, const StateDrivenCamera::Blend& b);
void from_json(const nlohmann::json& j, StateDrivenCamera::Blend& b);

}  // namespace Korvel::Platform::Render
