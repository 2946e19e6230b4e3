#pragma once

#include "game/core/utilities/ObjectDragable.h"
#include "platform/engine/Ref.h"
#include "platform/render/Camera.h"

namespace Korvel::Hushling::Utilities {

// Where the camera's ray through a screen point meets the plane through `reference` facing the camera's forward
// direction, at `reference`'s height. `stay` when there is no camera (logged) or the plane lies behind it.
Engine::Vector3 DragPointOnCameraPlane(const Platform::Render::Camera* camera, const Engine::Vector3& screenPoint,
                                       const Engine::Vector3& reference, const Engine::Vector3& stay);

// `GameObjectDragable<T>` drags a scene object across the plane facing its camera; `GameObjectDragable<>` is the
// concrete component (C++ has no separate names for a class and its generic form, so it is the <void> form).
template <class T = void>
class GameObjectDragable;

template <class T>
class GameObjectDragable : public ObjectDragable<T> {
public:
    void SetCamera(Platform::Render::Camera* camera) { myCamera.Reset(camera); }

    // Editor field: myCamera, besides the dragable's own.
    void Fields(Engine::FieldVisitor& v) override {
        ObjectDragable<T>::Fields(v);
        v("myCamera", myCamera);
    }

protected:
    // The point whose plane and height the drag keeps to.
    virtual Engine::Vector3 refPosition() const { return this->transform().position(); }

    Engine::Vector3 GetStartPosition(const Engine::Vector3&) override { return this->transform().position(); }
    Engine::Vector3 GetDragPosition(const Engine::Vector3& eventPosition) override {
        return DragPointOnCameraPlane(myCamera.Get(), eventPosition, refPosition(), this->transform().position());
    }

    Engine::Ref<Platform::Render::Camera> myCamera;
};

template <>
class GameObjectDragable<void> final : public GameObjectDragable<GameObjectDragable<void>> {};

}  // namespace Korvel::Hushling::Utilities
