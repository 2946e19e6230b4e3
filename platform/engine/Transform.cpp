/*
 * Stores the local pose of a node and derives world values by recursing up the parent chain, so a
 * moved parent needs no update of its children. Setters that take world values convert them into
 * the parent's space and store only local ones. Pose setters end in NotifyChanged, which walks
 * down to the observers, steered by a count on each node of the observers at or below it. Linking,
 * cutting or watching a node therefore has to correct that count on its ancestors too.
 */
#include "platform/engine/Transform.h"

#include <algorithm>

#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"

namespace Korvel::Engine {

namespace {
Vector3 Mul(const Vector3& a, const Vector3& b) {
    return Vector3(a.x * b.x, a.y * b.y, a.z * b.z);
}
// Zero maps to zero, so an axis flattened by a zero scale comes back as 0 instead of infinity or
// NaN.
float SafeInverse(float v) {
    return v == 0.0f ? 0.0f : 1.0f / v;
}
Vector3 InverseScale(const Vector3& s) {
    return Vector3(SafeInverse(s.x), SafeInverse(s.y), SafeInverse(s.z));
}
}  // namespace

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
    if (newParent == parentTransform)
        return;
    // Checked before any link changes: with a cycle, root() and the recursive world getters would
    // never end.
    if (newParent == this || (newParent != nullptr && newParent->IsChildOf(this))) {
        Log::Error("Transform: cannot parent '" + owner->name() + "' under itself or one of its children");
        return;
    }
    // Read while the old parent chain is still linked; after the relink these would come from the
    // new parent.
    Vector3 worldPos = position();
    Quaternion worldRot = rotation();
    Vector3 worldScale = lossyScale();

    if (parentTransform != nullptr)
        std::erase(parentTransform->childList, this);
    // The count of the whole subtree leaves the old ancestors here and joins the new ones below. A
    // node counting 2 that moves from A to B takes 2 from A and everything above it, then adds 2
    // to B and above, so a shared ancestor ends unchanged.
    for (Transform* t = parentTransform; t != nullptr; t = t->parentTransform)
        t->watchedInSubtree -= watchedInSubtree;
    parentTransform = newParent;
    if (newParent != nullptr)
        newParent->childList.push_back(this);
    for (Transform* t = parentTransform; t != nullptr; t = t->parentTransform)
        t->watchedInSubtree += watchedInSubtree;

    if (worldPositionStays) {
        if (newParent != nullptr) {
            localPos = newParent->InverseTransformPoint(worldPos);
            localRot = Quaternion::Inverse(newParent->rotation()) * worldRot;
            // A world scale of 6 under a parent scale of 2 gives a local 3. On an axis where the
            // parent's scale is 0 the result is 0, so the world scale is not kept there.
            localScl = Mul(worldScale, InverseScale(newParent->lossyScale()));
        } else {
            localPos = worldPos;
            localRot = worldRot;
            localScl = worldScale;
        }
    }
    // Sent after all links are in place, so that observers and the owner see the new parent.
    NotifyChanged();
    owner->OnParentChanged();
}

Transform* Transform::root() {
    Transform* t = this;
    while (t->parentTransform != nullptr)
        t = t->parentTransform;
    return t;
}

int Transform::GetSiblingIndex() const {
    if (parentTransform == nullptr)
        return 0;
    auto& list = parentTransform->childList;
    return static_cast<int>(std::find(list.begin(), list.end(), this) - list.begin());
}

void Transform::SetSiblingIndex(int index) {
    if (parentTransform == nullptr)
        return;
    auto& list = parentTransform->childList;
    // Removing the node first makes the clamp fit the shortened list: with three children, index 5
    // becomes 2, which is the end.
    std::erase(list, this);
    index = std::clamp(index, 0, static_cast<int>(list.size()));
    list.insert(list.begin() + index, this);
}

bool Transform::IsChildOf(const Transform* ancestor) const {
    for (const Transform* t = this; t != nullptr; t = t->parentTransform)
        if (t == ancestor)
            return true;
    return false;
}

// Cuts one name off the front per round and steps into the first child of that name, without
// backtracking: of two children "A", only the first is searched for "A/B". Empty parts are
// skipped, so "A//B" equals "A/B", and an empty path gives this transform.
Transform* Transform::Find(std::string_view path) const {
    const Transform* current = this;
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        if (part.empty())
            continue;
        const Transform* next = nullptr;
        for (Transform* child : current->childList) {
            if (child->owner->name() == part) {
                next = child;
                break;
            }
        }
        if (next == nullptr)
            return nullptr;
        current = next;
    }
    return const_cast<Transform*>(current);
}

std::string Transform::GetPath() const {
    std::string path = owner->name();
    for (const Transform* t = parentTransform; t != nullptr; t = t->parentTransform)
        path = t->owner->name() + "/" + path;
    return path;
}

void Transform::SetLocalPosition(const Vector3& value) {
    localPos = value;
    NotifyChanged();
}

void Transform::SetLocalScale(const Vector3& value) {
    localScl = value;
    NotifyChanged();
}

void Transform::SetLocalRotation(const Quaternion& value) {
    // Kept at unit length because rotation() multiplies these along the chain, where any excess
    // would build up.
    localRot = value.Normalized();
    NotifyChanged();
}

Vector3 Transform::localEulerAngles() const {
    return localRot.EulerAngles();
}
void Transform::SetLocalEulerAngles(const Vector3& degrees) {
    localRot = Quaternion::Euler(degrees);
    NotifyChanged();
}

Vector3 Transform::position() const {
    return parentTransform != nullptr ? parentTransform->TransformPoint(localPos) : localPos;
}

void Transform::SetPosition(const Vector3& world) {
    localPos = parentTransform != nullptr ? parentTransform->InverseTransformPoint(world) : world;
    NotifyChanged();
}

// The parent stands on the left, so the local rotation applies first and the ancestors' follow
// outwards.
Quaternion Transform::rotation() const {
    return parentTransform != nullptr ? parentTransform->rotation() * localRot : localRot;
}

void Transform::SetRotation(const Quaternion& world) {
    Quaternion q = world.Normalized();
    localRot = parentTransform != nullptr ? Quaternion::Inverse(parentTransform->rotation()) * q : q;
    NotifyChanged();
}

Vector3 Transform::eulerAngles() const {
    return rotation().EulerAngles();
}
void Transform::SetEulerAngles(const Vector3& degrees) {
    SetRotation(Quaternion::Euler(degrees));
}

// Observers are told twice, and at the first notice the rotation is still the old one.
void Transform::SetPositionAndRotation(const Vector3& world, const Quaternion& rot) {
    SetPosition(world);
    SetRotation(rot);
}

Vector3 Transform::lossyScale() const {
    return parentTransform != nullptr ? Mul(parentTransform->lossyScale(), localScl) : localScl;
}

Vector3 Transform::right() const {
    return rotation() * Vector3(1, 0, 0);
}
Vector3 Transform::up() const {
    return rotation() * Vector3(0, 1, 0);
}
Vector3 Transform::forward() const {
    return rotation() * Vector3(0, 0, 1);
}

// Scales, rotates and moves, then lets the parent do the same. For an unrotated root at x = 1 with
// scale 2, local x = 1 gives 1 + 2 * 1 = 3.
Vector3 Transform::TransformPoint(const Vector3& local) const {
    Vector3 inParent = localPos + localRot * Mul(localScl, local);
    return parentTransform != nullptr ? parentTransform->TransformPoint(inParent) : inParent;
}

// Undoes TransformPoint in reverse order, outermost ancestor first. With the same numbers, world x
// = 3 gives (3 - 1) * 0.5 = 1.
Vector3 Transform::InverseTransformPoint(const Vector3& world) const {
    Vector3 inParent = parentTransform != nullptr ? parentTransform->InverseTransformPoint(world) : world;
    return Mul(InverseScale(localScl), Quaternion::Inverse(localRot) * (inParent - localPos));
}

Vector3 Transform::TransformDirection(const Vector3& local) const {
    return rotation() * local;
}
Vector3 Transform::InverseTransformDirection(const Vector3& world) const {
    return Quaternion::Inverse(rotation()) * world;
}

// A Self offset is turned by the world rotation but not scaled, so an offset of length 1 moves the
// object one world unit.
void Transform::Translate(const Vector3& offset, Space relativeTo) {
    SetPosition(position() + (relativeTo == Space::Self ? TransformDirection(offset) : offset));
}

void Transform::Rotate(const Vector3& eulerDegrees, Space relativeTo) {
    Quaternion delta = Quaternion::Euler(eulerDegrees);
    // A delta on the right turns about the object's own axes, one on the left about the world's;
    // the latter goes through SetRotation to get back into the parent's space.
    if (relativeTo == Space::Self) {
        localRot = (localRot * delta).Normalized();
        NotifyChanged();
    } else {
        SetRotation(delta * rotation());
    }
}

void Transform::LookAt(const Vector3& worldTarget, const Vector3& worldUp) {
    Vector3 direction = worldTarget - position();
    // Closer than 1e-6 units there is no usable direction, so the rotation stays as it is.
    if (direction.SqrMagnitude() < 1e-12f)
        return;
    SetRotation(Quaternion::LookRotation(direction, worldUp));
}

// The ancestors lose the count of the whole subtree, then this node loses each child's share and
// is left with its own observers. With `parentGoing` the parent's list keeps its entry, and the
// cleared parent link is what DropDetachedChildren recognises it by. No change notice is sent.
void Transform::DetachAll(bool parentGoing) {
    if (parentTransform != nullptr && !parentGoing)
        std::erase(parentTransform->childList, this);
    for (Transform* t = parentTransform; t != nullptr; t = t->parentTransform)
        t->watchedInSubtree -= watchedInSubtree;
    parentTransform = nullptr;
    for (Transform* child : childList) {
        if (child->parentTransform != this)
            continue;  // detached already, its counts with it
        watchedInSubtree -= child->watchedInSubtree;
        child->parentTransform = nullptr;
    }
    childList.clear();
}

void Transform::DropDetachedChildren() {
    std::erase_if(childList, [this](Transform* child) { return child->parentTransform != this; });
}

// Only the bare pointer is kept, so an observer has to be removed before it is destroyed.
void Transform::AddObserver(TransformObserver* observer) {
    if (observer == nullptr || std::find(observers.begin(), observers.end(), observer) != observers.end())
        return;
    observers.push_back(observer);
    for (Transform* t = this; t != nullptr; t = t->parentTransform)
        ++t->watchedInSubtree;
}

void Transform::RemoveObserver(TransformObserver* observer) {
    auto it = std::find(observers.begin(), observers.end(), observer);
    if (it == observers.end())
        return;
    observers.erase(it);
    for (Transform* t = this; t != nullptr; t = t->parentTransform)
        --t->watchedInSubtree;
}

void Transform::NotifyChanged() {
    if (watchedInSubtree == 0)
        return;
    // By index: an observer may move other transforms (but adds or removes no observer here, see the header).
    for (size_t i = 0; i < observers.size(); ++i)
        observers[i]->OnTransformChanged(*this);
    // Enters only branches that hold an observer; a node's own observers hear of the change before
    // those below it.
    for (size_t i = 0; i < childList.size(); ++i)
        if (childList[i]->watchedInSubtree > 0)
            childList[i]->NotifyChanged();
}

}  // namespace Korvel::Engine
