/*
 * Holds the camera base's registration with the render system and the virtual camera's motion. An
 * update first finds the position, damped towards the follow target, then the rotation from that
 * new position, and stores both in the transform and the pose. The stored pose is the starting
 * point for the next damped step, so updates build on one another.
 */
#include "platform/render/VirtualCamera.h"

#include <cmath>

#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/FieldVisitor.h"
#include "platform/engine/Runtime.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/StateDrivenCamera.h"

HUSHLING_REGISTER_COMPONENT(Korvel::Platform::Render::VirtualCamera, "Korvel.Platform.Render.VirtualCamera")

namespace Korvel::Platform::Render {

using Engine::Quaternion;
using Engine::Vector3;

CameraPose CameraPose::Lerp(const CameraPose& a, const CameraPose& b, float t) {
    return {Vector3::Lerp(a.position, b.position, t), Quaternion::Slerp(a.rotation, b.rotation, t),
            Engine::Mathf::Lerp(a.fieldOfView, b.fieldOfView, t)};
}

CameraBase::~CameraBase() {
    if (GetRuntime() != nullptr)
        RenderSystem::Of(*GetRuntime()).virtualCameras.Remove(this);
}

void CameraBase::OnEnable() {
    RenderSystem& system = RenderSystem::Of(*GetRuntime());
    // The shared counter grows with each enabling, so a camera enabled later gets the higher
    // number.
    enableOrder = ++system.enableCounter;
    system.virtualCameras.Add(this);
}

void CameraBase::OnDisable() {
    RenderSystem::Of(*GetRuntime()).virtualCameras.Remove(this);
}

bool CameraBase::IsManaged() const {
    // The walk begins at the parent, so a state-driven camera does not count as managing itself.
    for (const Engine::Transform* t = transform().parent(); t != nullptr; t = t->parent())
        if (t->gameObject()->GetComponent<StateDrivenCamera>() != nullptr)
            return true;
    return false;
}

void VirtualCamera::Fields(Engine::FieldVisitor& v) {
    v("priority", priority);
    v("follow", follow);
    v("lookAt", lookAt);
    v("followOffset", followOffset);
    v("damping", damping);
    v("bindingMode", bindingMode);
    v("fieldOfView", fieldOfView);
}

namespace {
// The share of the remaining distance covered in deltaTime when 99% of it is covered in dampTime.
float DampShare(float dampTime, float deltaTime) {
    // Without damping the whole distance is covered, whatever the step; with damping, a step of
    // zero or less covers nothing.
    if (dampTime <= 0.0f || deltaTime <= 0.0f)
        return deltaTime <= 0.0f && dampTime > 0.0f ? 0.0f : 1.0f;
    // The exponential makes the result independent of step size for a still target: with a
    // dampTime of 1, a step of 0.5 covers 90%, and two such steps leave 0.1 * 0.1 = 1%, the same
    // as a single step of 1.
    return 1.0f - std::exp(-4.60517f * deltaTime / dampTime);
}
}  // namespace

void VirtualCamera::UpdateCameraState(float deltaTime) {
    Engine::Transform& self = transform();
    // Damping continues from the last pose rather than the transform, so moving the transform by
    // other means does not shift a following camera's start.
    Vector3 position = hasPrevious ? pose.position : self.position();
    if (Engine::GameObject* target = follow.Get()) {
        const Engine::Transform& t = target->transform();
        Vector3 desired = t.position() + (bindingMode == 1 ? t.rotation() * followOffset : followOffset);
        if (!hasPrevious || deltaTime <= 0.0f) {
            position = desired;
        } else {
            // The difference is in world space, so damping acts on world axes even when
            // bindingMode is 1.
            Vector3 delta = desired - position;
            position += Vector3{delta.x * DampShare(damping.x, deltaTime), delta.y * DampShare(damping.y, deltaTime),
                                delta.z * DampShare(damping.z, deltaTime)};
        }
    } else {
        position = self.position();
    }
    Quaternion rotation = self.rotation();
    if (Engine::GameObject* target = lookAt.Get()) {
        Vector3 to = target->transform().position() - position;
        // A target closer than about 0.0001 units gives no usable direction, so the current
        // rotation stays.
        if (to.SqrMagnitude() > 1e-8f)
            rotation = Quaternion::LookRotation(to);
    }
    self.SetPositionAndRotation(position, rotation);
    pose = {position, rotation, fieldOfView};
    hasPrevious = true;
}

// Setting hasPrevious makes the next damped follow step start from this pose instead of snapping
// to the target.
void VirtualCamera::ForceCameraPosition(const Vector3& position, const Quaternion& rotation) {
    transform().SetPositionAndRotation(position, rotation);
    pose = {position, rotation, fieldOfView};
    hasPrevious = true;
}

}  // namespace Korvel::Platform::Render
