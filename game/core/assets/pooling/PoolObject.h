#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/engine/Ref.h"

namespace Korvel::Pooling {

class Pool;
class PoolManager;

// `PoolObject<>` is the component base of every pooled object; `PoolObject<T>` (T the concrete pooled component)
// adds renting. C++ has no separate names for a class and its generic form, so the base is the <void> form.
template <class T = void>
class PoolObject;

// A pooled object. On an object template (no pool) it is what callers rent copies of; on a copy it knows its
// pool and goes back to it with Return(). A copy is named "<original>-rented" while rented and "<original>-free"
// while it waits, inactive, at the scene root, and a free copy may be destroyed by the manager's sweep once game
// time has passed its expiry. Main thread only.
template <>
class PoolObject<void> : public Engine::Component {
public:
    static constexpr std::string_view rentedNameFormat = "{0}-rented";
    static constexpr std::string_view freeNameFormat = "{0}-free";

    // Seconds a returned copy waits before a sweep may destroy it (a setting of the object template).
    float expireDuration = 10.0f;

    bool IsRented() const { return isRented; }
    bool IsPoolInstance() const { return pool != nullptr; }
    const std::shared_ptr<Pool>& GetPool() const { return pool; }
    const std::string& OriginalName() const { return originalName; }
    float ExpireTime() const { return expireTime; }
    // Not rented, and game time is past the expiry.
    bool IsExpired() const;

    // Hands the copy back to its pool. Nothing happens unless it is rented and has a pool.
    void Return();

    void Fields(Engine::FieldVisitor& visitor) override;

protected:
    // Default: activates the object.
    virtual void OnRented();
    // Every frame; empty by default.
    virtual void OnPoolUpdate() {}
    // Default: deactivates the object and moves it to the scene root.
    virtual void OnReturned();
    // Runs when the object is destroyed, after a rented copy has been counted back.
    virtual void OnPoolObjectDestroyed() {}

    void Update() final { OnPoolUpdate(); }
    void OnDestroy() final;

private:
    friend class Pool;
    void MarkRented();

    bool isRented = false;
    bool destroyHookRan = false;
    float expireTime = 0.0f;
    std::shared_ptr<Pool> pool;
    std::string originalName;
};

// The typed base: Rent() on an object template gives a live copy of type T (made or reused).
template <class T>
class PoolObject : public PoolObject<void> {
public:
    // Throws std::logic_error "Not instantiating from prefab" when called on a copy rather than a template.
    T* Rent();
    // Rent(), then under `parent` (world pose kept; none: the scene root) at the given world pose.
    T* Rent(const Engine::Vector3& position, const Engine::Quaternion& rotation, Engine::Transform* parent = nullptr);

private:
    PoolManager& Manager();
    Engine::Ref<PoolManager> manager;
};

}  // namespace Korvel::Pooling

#include "game/core/assets/pooling/PoolManager.h"

namespace Korvel::Pooling {

template <class T>
T* PoolObject<T>::Rent() {
    if (IsPoolInstance())
        throw std::logic_error("Not instantiating from prefab");
    return Manager().template Rent<T>(static_cast<T*>(this));
}

template <class T>
T* PoolObject<T>::Rent(const Engine::Vector3& position, const Engine::Quaternion& rotation, Engine::Transform* parent) {
    T* copy = Rent();
    copy->transform().SetParent(parent, true);
    copy->transform().SetPositionAndRotation(position, rotation);
    return copy;
}

template <class T>
PoolManager& PoolObject<T>::Manager() {
    if (!manager)
        manager = Engine::Ref<PoolManager>(&PoolManager::GetOrCreate());
    return *manager;
}

}  // namespace Korvel::Pooling
