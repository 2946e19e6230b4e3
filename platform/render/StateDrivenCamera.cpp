/*
 * On each update the animator's current state selects a child camera, and a change of selection
 * starts a blend towards it. The pose, the live reference and the blend clock carry over between
 * updates, so each step continues from what was last shown. The result goes both into the pose
 * read through State and onto this object's transform.
 */
#include "platform/render/StateDrivenCamera.h"

#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/FieldVisitor.h"

HUSHLING_REGISTER_COMPONENT(Korvel::Platform::Render::StateDrivenCamera,
                            "Korvel.Platform.Render.StateDrivenCamera")

namespace Korvel::Platform::Render {

namespace {
constexpr const char* AnyCamera = "**ANY CAMERA**";

// Eases in and out, as camera cuts that blend look best.
float Ease(float t) {
    return Engine::Mathf::SmoothStep(0.0f, 1.0f, t);
}
}  // namespace

void to_json(nlohmann::json& j, const StateDrivenCamera::Blend& b) {
    j = nlohmann::json{{"from", b.from}, {"to", b.to}, {"time", b.time}};
}

void from_json(const nlohmann::json& j, StateDrivenCamera::Blend& b) {
    b.from = j.value("from", std::string(AnyCamera));
    b.to = j.value("to", std::string(AnyCamera));
    b.time = j.value("time", 0.0f);
}

void StateDrivenCamera::Fields(Engine::FieldVisitor& v) {
    v("priority", priority);
    v("animatedTarget", animatedTarget);
    v("layerIndex", layerIndex);
    v("states", states);
    v("cameras", cameras);
    v("defaultBlend", defaultBlend);
    v("customBlends", customBlends);
}

VirtualCamera* StateDrivenCamera::Pick() const {
    Animation::Animator* animator = animatedTarget.Get();
    if (animator != nullptr && animator->HasController()) {
        int32_t state = animator->GetCurrentAnimatorStateInfo(layerIndex).shortNameHash;
        // States and cameras pair up by index, and entries beyond the shorter list are ignored. A
        // match whose camera is missing or inactive does not end the search, so a later entry for
        // the same state can still serve.
        for (size_t i = 0; i < states.size() && i < cameras.size(); ++i)
            if (Animation::StringToHash(states[i]) == state)
                if (VirtualCamera* c = cameras[i].Get(); c != nullptr && c->isActiveAndEnabled())
                    return c;
    }
    if (VirtualCamera* current = live.Get(); current != nullptr && current->isActiveAndEnabled())
        return current;
    for (const auto& c : cameras)
        if (c && c->isActiveAndEnabled())
            return c.Get();
    return nullptr;
}

float StateDrivenCamera::BlendTime(const VirtualCamera* from, const VirtualCamera* to) const {
    // The first match in list order wins, so a wildcard entry placed before a specific pair hides
    // it.
    for (const Blend& b : customBlends) {
        bool fromMatches = b.from == AnyCamera || (from != nullptr && b.from == from->name());
        bool toMatches = b.to == AnyCamera || (to != nullptr && b.to == to->name());
        if (fromMatches && toMatches)
            return b.time;
    }
    return defaultBlend;
}

void StateDrivenCamera::UpdateCameraState(float deltaTime) {
    VirtualCamera* next = Pick();
    VirtualCamera* previous = live.Get();
    if (next != previous) {
        float time = previous != nullptr ? BlendTime(previous, next) : 0.0f;
        // Starting from the pose on show, even halfway through another blend, avoids a jump. The
        // switching update adds no time: with a 0.5 s blend and 0.1 s steps, it shows the old
        // pose, and the next update has a ratio of 0.2, eased to about 0.104.
        blendFrom = pose;
        blendElapsed = 0.0f;
        blendDuration = time > 0.0f ? time : 0.0f;
        live.Reset(next);
    } else if (IsBlending()) {
        blendElapsed += std::max(0.0f, deltaTime);
    }
    // With no camera to show, the last pose and the transform stay as they were.
    if (next == nullptr)
        return;
    const CameraPose& target = next->State();
    // IsBlending is true only for a positive duration, which keeps the division from having a zero
    // divisor.
    pose = IsBlending() ? CameraPose::Lerp(blendFrom, target, Ease(blendElapsed / blendDuration)) : target;
    transform().SetPositionAndRotation(pose.position, pose.rotation);
}

const CameraBase* StateDrivenCamera::LiveChild() const {
    return live.Get();
}

}  // namespace Korvel::Platform::Render
