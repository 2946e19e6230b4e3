/*
 * Converts between screen, viewport, camera-local and world coordinates, and keeps enabled cameras
 * in the runtime's render system, where the static lookups find them. Screen points are divided by
 * the pixel size into viewport points from 0 to 1, which ViewportToLocal places in front of the
 * camera before the transform carries them into the world; WorldToViewportPoint runs the same
 * steps backwards. In all of these, z is the distance along the camera's forward axis, not the
 * straight-line distance.
 */
#include "platform/render/Camera.h"

#include <cmath>

#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/FieldVisitor.h"
#include "platform/engine/Runtime.h"
#include "platform/render/RenderSystem.h"

HUSHLING_REGISTER_COMPONENT(Korvel::Platform::Render::Camera, "Korvel.Platform.Render.Camera")

namespace Korvel::Platform::Render {

using Engine::Vector3;

void Camera::Fields(Engine::FieldVisitor& v) {
    v("fieldOfView", fieldOfView);
    v("nearClipPlane", nearClipPlane);
    v("farClipPlane", farClipPlane);
    v("cullingMask", cullingMask);
    v("orthographic", orthographic);
    v("orthographicSize", orthographicSize);
    v("depth", depth);
    // The enum passes through an int so that the visitor can read or replace it; a number outside
    // 1 to 4 falls back to Skybox.
    int clear = static_cast<int>(clearFlags);
    v("clearFlags", clear);
    clearFlags = clear >= 1 && clear <= 4 ? static_cast<CameraClearFlags>(clear) : CameraClearFlags::Skybox;
    v("backgroundColor", backgroundColor);
}

// Removes the pointer so that the runtime's list does not keep a destroyed camera; without a
// runtime there is no list to reach.
Camera::~Camera() {
    if (GetRuntime() != nullptr)
        RenderSystem::Of(*GetRuntime()).cameras.Remove(this);
}

void Camera::OnEnable() {
    RenderSystem::Of(*GetRuntime()).cameras.Add(this);
}

void Camera::OnDisable() {
    RenderSystem::Of(*GetRuntime()).cameras.Remove(this);
}

int Camera::pixelWidth() const {
    Engine::Runtime* rt = GetRuntime();
    int w = rt ? Engine::ScreenState::Of(*rt).width : Engine::Screen::width();
    // At least one pixel is reported, since aspect and the screen conversions divide by this. A
    // 1920 wide screen with a rect width of 0.5 gives 960.
    return std::max(1, static_cast<int>(std::lround(w * rect.width)));
}

int Camera::pixelHeight() const {
    Engine::Runtime* rt = GetRuntime();
    int h = rt ? Engine::ScreenState::Of(*rt).height : Engine::Screen::height();
    return std::max(1, static_cast<int>(std::lround(h * rect.height)));
}

float Camera::aspect() const {
    if (aspectOverride > 0.0f)
        return aspectOverride;
    return static_cast<float>(pixelWidth()) / static_cast<float>(pixelHeight());
}

// Zero, negative and non-finite values are ignored, and the earlier aspect stays in force.
void Camera::SetAspect(float value) {
    if (std::isfinite(value) && value > 0.0f)
        aspectOverride = value;
}

// Viewport 0 to 1 is first mapped to -1 to 1. With a 90 degree field of view and aspect 2, the
// point (1, 0.5, 10) becomes (20, 0, 10). An orthographic view has the same width at each depth,
// so z does not scale it.
Vector3 Camera::ViewportToLocal(const Vector3& vp) const {
    float nx = vp.x * 2.0f - 1.0f;
    float ny = vp.y * 2.0f - 1.0f;
    if (orthographic)
        return {nx * orthographicSize * aspect(), ny * orthographicSize, vp.z};
    float t = std::tan(fieldOfView * 0.5f * Engine::Mathf::Deg2Rad);
    return {nx * t * aspect() * vp.z, ny * t * vp.z, vp.z};
}

// The ray starts on the near plane and ignores the given z. In perspective it continues the line
// from the camera through that start point, so the near distance must not be zero, or the
// direction has no length.
Ray Camera::ViewportPointToRay(const Vector3& vp) const {
    const Engine::Transform& t = transform();
    Vector3 onNear = ViewportToLocal({vp.x, vp.y, nearClipPlane});
    Vector3 origin = t.position() + t.rotation() * onNear;
    Vector3 direction = orthographic ? t.forward() : t.rotation() * onNear;
    return Ray(origin, direction);
}

Ray Camera::ScreenPointToRay(const Vector3& sp) const {
    return ViewportPointToRay({sp.x / pixelWidth(), sp.y / pixelHeight(), 0.0f});
}

Vector3 Camera::WorldToViewportPoint(const Vector3& world) const {
    const Engine::Transform& t = transform();
    // Undoes the translation first and then the rotation, the reverse of ViewportToWorldPoint.
    Vector3 local = Engine::Quaternion::Inverse(t.rotation()) * (world - t.position());
    float nx, ny;
    if (orthographic) {
        nx = local.x / (orthographicSize * aspect());
        ny = local.y / orthographicSize;
    } else {
        float tanHalf = std::tan(fieldOfView * 0.5f * Engine::Mathf::Deg2Rad);
        // A point in the camera's own plane has no projection; keep the result finite.
        float z = std::fabs(local.z) > 1e-6f ? local.z : 1e-6f;
        nx = local.x / (z * tanHalf * aspect());
        ny = local.y / (z * tanHalf);
    }
    // A negative z means the point lies behind the camera; in perspective its x and y are then
    // mirrored, so callers should check z before using them.
    return {(nx + 1.0f) * 0.5f, (ny + 1.0f) * 0.5f, local.z};
}

Vector3 Camera::WorldToScreenPoint(const Vector3& world) const {
    Vector3 vp = WorldToViewportPoint(world);
    return {vp.x * pixelWidth(), vp.y * pixelHeight(), vp.z};
}

// In perspective, a z of 0 gives the camera's own position for every x and y.
Vector3 Camera::ViewportToWorldPoint(const Vector3& vp) const {
    const Engine::Transform& t = transform();
    return t.position() + t.rotation() * ViewportToLocal(vp);
}

Vector3 Camera::ScreenToWorldPoint(const Vector3& sp) const {
    return ViewportToWorldPoint({sp.x / pixelWidth(), sp.y / pixelHeight(), sp.z});
}

// With several tagged cameras the first in the list wins, whatever their depth.
Camera* Camera::main() {
    Engine::Runtime* rt = Engine::Runtime::Current();
    if (rt == nullptr)
        return nullptr;
    for (Camera* c : RenderSystem::Of(*rt).cameras.All())
        if (c != nullptr && !c->IsDestroyed() && c->isActiveAndEnabled() && c->CompareTag("MainCamera"))
            return c;
    return nullptr;
}

// The result is a copy, so enabling or disabling cameras while walking it does not disturb the
// loop.
std::vector<Camera*> Camera::allCameras() {
    std::vector<Camera*> out;
    Engine::Runtime* rt = Engine::Runtime::Current();
    if (rt == nullptr)
        return out;
    for (Camera* c : RenderSystem::Of(*rt).cameras.All())
        if (c != nullptr && !c->IsDestroyed() && c->isActiveAndEnabled())
            out.push_back(c);
    return out;
}

}  // namespace Korvel::Platform::Render
