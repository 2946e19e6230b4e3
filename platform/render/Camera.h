#pragma once

#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Layers.h"
#include "platform/engine/Screen.h"
#include "platform/render/Color.h"
#include "platform/render/Ray.h"

namespace Korvel::Platform::Render {

enum class CameraClearFlags { Skybox = 1, SolidColor = 2, Depth = 3, Nothing = 4 };

// A view into the scene: it looks along its object's +Z with +Y up. Its aspect follows the runtime's screen record
// unless set; screen points are pixels from the bottom left of its viewport rectangle, with z the distance along
// the view direction. Main thread only.
class Camera final : public Engine::Component {
public:
    ~Camera() override;

    // Editor fields: fieldOfView, nearClipPlane, farClipPlane, cullingMask (layer names), orthographic,
    // orthographicSize, depth, clearFlags, backgroundColor.
    void Fields(Engine::FieldVisitor& visitor) override;

    float fieldOfView = 60.0f;  // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;
    Engine::LayerMaskField cullingMask{0xFFFFFFFFu};  // every layer
    bool orthographic = false;
    float orthographicSize = 5.0f;  // half the view height, world units
    float depth = 0.0f;             // drawing order among cameras, low first
    CameraClearFlags clearFlags = CameraClearFlags::Skybox;
    Color backgroundColor{0.19f, 0.3f, 0.47f, 0.0f};
    // The part of the screen it draws to, as fractions of the screen.
    Engine::ScreenRect rect{0.0f, 0.0f, 1.0f, 1.0f};

    // Width over height: the set value, else from the screen record and rect.
    float aspect() const;
    void SetAspect(float value);
    void ResetAspect() { aspectOverride = 0.0f; }
    int pixelWidth() const;
    int pixelHeight() const;

    // Through the screen point (pixels); the ray starts on the near plane.
    Ray ScreenPointToRay(const Engine::Vector3& screenPoint) const;
    Ray ViewportPointToRay(const Engine::Vector3& viewportPoint) const;
    // z of the result: distance in front of the camera along its view direction (negative behind it).
    Engine::Vector3 WorldToScreenPoint(const Engine::Vector3& world) const;
    Engine::Vector3 WorldToViewportPoint(const Engine::Vector3& world) const;
    // The point at screen (x, y) that lies screenPoint.z in front of the camera.
    Engine::Vector3 ScreenToWorldPoint(const Engine::Vector3& screenPoint) const;
    Engine::Vector3 ViewportToWorldPoint(const Engine::Vector3& viewportPoint) const;

    // The first enabled camera tagged "MainCamera" in the current runtime; nullptr when there is none.
    static Camera* main();
    // Every enabled camera of the current runtime, in the order they were enabled.
    static std::vector<Camera*> allCameras();

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    // The view-space point at a viewport point and depth.
    Engine::Vector3 ViewportToLocal(const Engine::Vector3& viewportPoint) const;

    float aspectOverride = 0.0f;
};

}  // namespace Korvel::Platform::Render
