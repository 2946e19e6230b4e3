#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Math.h"

namespace Korvel::Engine {

class GameObject;

enum class Space { World, Self };

class Transform;

// Told when a watched transform's world pose may have changed: its own local pose, its parent, or any ancestor's
// pose. Called synchronously from the setter, on the main thread; an observer must not add or remove observers of
// the transform it is told about from inside the call.
class TransformObserver {
public:
    virtual void OnTransformChanged(Transform& transform) = 0;

protected:
    ~TransformObserver() = default;
};

// Position, rotation and scale of a game object relative to its parent, and the hierarchy. World values are
// computed from the parent chain on demand (hierarchies here are shallow). Owned by its GameObject.
class Transform {
public:
    explicit Transform(GameObject* owner) : owner(owner) {}
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    GameObject* gameObject() const { return owner; }

    Transform* parent() const { return parentTransform; }
    // With worldPositionStays the world pose is kept and the local pose recomputed; without it the local pose is
    // kept. Refuses cycles (a parent under its own child) with an error. nullptr makes the object a root.
    void SetParent(Transform* newParent, bool worldPositionStays = true);
    Transform* root();
    size_t childCount() const { return childList.size(); }
    Transform* GetChild(size_t index) const { return index < childList.size() ? childList[index] : nullptr; }
    const std::vector<Transform*>& children() const { return childList; }
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    bool IsChildOf(const Transform* ancestor) const;
    // Finds a descendant by a relative path of names separated by '/'.
    Transform* Find(std::string_view path) const;
    // Names from the root down, separated by '/'.
    std::string GetPath() const;

    Vector3 localPosition() const { return localPos; }
    void SetLocalPosition(const Vector3& value);
    Quaternion localRotation() const { return localRot; }
    void SetLocalRotation(const Quaternion& value);
    Vector3 localScale() const { return localScl; }
    void SetLocalScale(const Vector3& value);
    Vector3 localEulerAngles() const;
    void SetLocalEulerAngles(const Vector3& degrees);

    Vector3 position() const;
    void SetPosition(const Vector3& world);
    Quaternion rotation() const;
    void SetRotation(const Quaternion& world);
    Vector3 eulerAngles() const;
    void SetEulerAngles(const Vector3& degrees);
    void SetPositionAndRotation(const Vector3& world, const Quaternion& rotation);
    // The world scale, ignoring any skew of rotated, non-uniformly scaled parents.
    Vector3 lossyScale() const;

    Vector3 right() const;
    Vector3 up() const;
    Vector3 forward() const;

    Vector3 TransformPoint(const Vector3& local) const;
    Vector3 InverseTransformPoint(const Vector3& world) const;
    Vector3 TransformDirection(const Vector3& local) const;
    Vector3 InverseTransformDirection(const Vector3& world) const;

    void Translate(const Vector3& offset, Space relativeTo = Space::Self);
    void Rotate(const Vector3& eulerDegrees, Space relativeTo = Space::Self);
    void LookAt(const Vector3& worldTarget, const Vector3& worldUp = Vector3(0, 1, 0));

    // Cuts every link to the parent and children (destruction only). A child whose parent is taken apart in the
    // same destroy leaves the parent's list alone (`parentGoing`): the parent drops its detached children at once
    // with DropDetachedChildren, instead of each child searching the list.
    void DetachAll(bool parentGoing = false);
    void DropDetachedChildren();

    // Pose change notices for this transform (physics re-syncs a moved collider from them instead of scanning).
    // An observer is told once per change of this transform or of an ancestor; adding one twice is harmless.
    void AddObserver(TransformObserver* observer);
    void RemoveObserver(TransformObserver* observer);

private:
    friend class GameObject;

    void NotifyChanged();

    GameObject* owner;
    Transform* parentTransform = nullptr;
    std::vector<Transform*> childList;
    Vector3 localPos{0, 0, 0};
    Quaternion localRot{0, 0, 0, 1};
    Vector3 localScl{1, 1, 1};
    std::vector<TransformObserver*> observers;
    // Observers on this transform and its descendants: a change below an unwatched subtree costs no walk.
    size_t watchedInSubtree = 0;
};

}  // namespace Korvel::Engine
