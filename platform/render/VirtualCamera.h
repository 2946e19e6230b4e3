#pragma once

#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/engine/Ref.h"

namespace Korvel::Platform::Render {

// Where a camera stands and what it sees.
struct CameraPose {
    Engine::Vector3 position;
    Engine::Quaternion rotation;
    float fieldOfView = 60.0f;

    // Position and field of view linearly, rotation on the short arc; t clamped to [0, 1].
    static CameraPose Lerp(const CameraPose& a, const CameraPose& b, float t);
};

// Something the main camera's driver can make live: a virtual camera or a camera that picks among virtual
// cameras. Each frame, after the late updates, the render step updates every enabled one and the driver follows
// the live one (highest priority; the most recently enabled among equals). Main thread only.
class CameraBase : public Engine::Component {
public:
    ~CameraBase() override;

    int priority = 10;

    const CameraPose& State() const { return pose; }
    // Moves the pose on by deltaTime seconds (0 or less: jump to where it should be).
    virtual void UpdateCameraState(float deltaTime) = 0;
    // The virtual camera this one shows now (itself for a plain virtual camera).
    virtual const CameraBase* LiveChild() const { return this; }
    // True for cameras that a state-driven camera above them manages: the driver skips them.
    bool IsManaged() const;

    // When it last became enabled, for ties in priority.
    uint64_t enableOrder = 0;

protected:
    CameraBase() = default;
    void OnEnable() override;
    void OnDisable() override;

    CameraPose pose;
};

// A camera position that follows a target with an offset and damping and looks at another target.
class VirtualCamera final : public CameraBase {
public:
    // Editor fields: priority, follow, lookAt (object paths), followOffset, damping (seconds per axis to settle),
    // bindingMode (0 offset in world space, 1 offset in the follow target's space), fieldOfView.
    void Fields(Engine::FieldVisitor& visitor) override;

    Engine::Ref<Engine::GameObject> follow;
    Engine::Ref<Engine::GameObject> lookAt;
    Engine::Vector3 followOffset{0, 0, -10};
    Engine::Vector3 damping{1, 1, 1};
    int bindingMode = 0;
    float fieldOfView = 60.0f;

    void UpdateCameraState(float deltaTime) override;
    // Puts the camera at a pose at once, damping forgotten.
    void ForceCameraPosition(const Engine::Vector3& position, const Engine::Quaternion& rotation);

private:
    bool hasPrevious = false;
};

}  // namespace Korvel::Platform::Render
