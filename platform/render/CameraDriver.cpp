/*
 * Picks one virtual camera each time Drive runs and moves this object to its pose, blending when
 * the pick changes. Enabling and disabling join and leave the runtime's driver list. The pose last
 * written is kept between calls, because the next blend starts from it.
 */
#include "platform/render/CameraDriver.h"

#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/FieldVisitor.h"
#include "platform/engine/Runtime.h"
#include "platform/render/Camera.h"
#include "platform/render/RenderSystem.h"

HUSHLING_REGISTER_COMPONENT(Korvel::Platform::Render::CameraDriver, "Korvel.Platform.Render.CameraDriver")

namespace Korvel::Platform::Render {

CameraDriver::~CameraDriver() {
    // Without a runtime there is no list to leave. OnEnable and OnDisable use the runtime
    // untested, so they need one.
    if (GetRuntime() != nullptr)
        RenderSystem::Of(*GetRuntime()).drivers.Remove(this);
}

void CameraDriver::Fields(Engine::FieldVisitor& v) {
    v("defaultBlend", defaultBlend);
    v("ignoreTimeScale", ignoreTimeScale);
}

void CameraDriver::OnEnable() {
    RenderSystem::Of(*GetRuntime()).drivers.Add(this);
}

void CameraDriver::OnDisable() {
    RenderSystem::Of(*GetRuntime()).drivers.Remove(this);
}

float CameraDriver::BlendProgress() const {
    return IsBlending() ? blendElapsed / blendDuration : 1.0f;
}

void CameraDriver::Drive(float deltaTime) {
    CameraBase* best = nullptr;
    for (CameraBase* c : RenderSystem::Of(*GetRuntime()).virtualCameras.All()) {
        if (c == nullptr || c->IsDestroyed() || !c->isActiveAndEnabled() || c->IsManaged())
            continue;
        // Equal priorities go to the higher enableOrder.
        if (best == nullptr || c->priority > best->priority ||
            (c->priority == best->priority && c->enableOrder > best->enableOrder))
            best = c;
    }
    if (best != active.Get()) {
        bool blend = hasShown && active.Id().generation != 0 && defaultBlend > 0.0f && best != nullptr;
        // Starting from the pose on show, even partway through an earlier blend, avoids a jump.
        // This call adds no time, so progress starts at 0; with defaultBlend 2 it is 0.25 once
        // later calls add 0.5 s.
        blendFrom = shown;
        blendElapsed = 0.0f;
        blendDuration = blend ? defaultBlend : 0.0f;
        active.Reset(best);
    } else if (IsBlending()) {
        blendElapsed += std::max(0.0f, deltaTime);
    }
    // With no camera to follow, the object stays at its last pose.
    if (best == nullptr)
        return;
    CameraPose target = best->State();
    shown = IsBlending() ? CameraPose::Lerp(blendFrom, target, Engine::Mathf::SmoothStep(0, 1, BlendProgress()))
                         : target;
    hasShown = true;
    transform().SetPositionAndRotation(shown.position, shown.rotation);
    if (Camera* camera = GetComponent<Camera>())
        camera->fieldOfView = shown.fieldOfView;
}

}  // namespace Korvel::Platform::Render
