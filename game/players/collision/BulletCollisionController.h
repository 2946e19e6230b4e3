#pragma once

#include <string>

#include "game/players/collision/HitBoxCollisionController.h"
#include "game/players/collision/WeaponCollisionController.h"
#include "platform/engine/Event.h"
#include "platform/physics/Rigidbody.h"

namespace Korvel::Hushling::Players {

// `BulletCollisionController<T>` is the pooled bullet base, `BulletCollisionController<>` the concrete bullet.
template <class T = void>
class BulletCollisionController;

// A bullet of a ranged weapon: hidden while rented, fired forward once by a force of its speed, and destroyed
// (returned to its pool) by the first tagged object it enters or when its time-out passes. It records a hittable
// hider it enters with the weapon that fired it; it never tests line of sight. Its rigid body is set on the
// template. Main thread only.
template <class T>
class BulletCollisionController : public HitBoxCollisionController<T> {
public:
    Engine::Ref<Engine::Rigidbody> rigidBody;

    void Fields(Engine::FieldVisitor& v) override {
        HitBoxCollisionController<T>::Fields(v);
        v("rigidBody", rigidBody);
    }

    // Starts a flight for `weapon` under `id`.
    void Init(WeaponCollisionController* weapon, std::string id, float speed, float timeout) {
        isDestroying = false;
        if (auto* helper = this->colliderHelper.Get())
            helper->Clear();
        rangeWeaponCollisionController.Reset(weapon);
        bulletId = std::move(id);
        bulletSpeed = speed;
        bulletTimeout = timeout;
        Subscribe();
        FireBullet();
    }

    // Ends the flight: the id leaves the weapon's list and the bullet goes back to its pool. Once per flight.
    void DestroyBullet() {
        if (isDestroying)
            return;
        isDestroying = true;
        if (auto* weapon = rangeWeaponCollisionController.Get())
            weapon->RemoveHitboxFromList(bulletId);
        this->Return();
    }

    const std::string& BulletId() const { return bulletId; }
    bool IsDestroying() const { return isDestroying; }

protected:
    void OnRented() override {
        HitBoxCollisionController<T>::OnRented();
        this->gameObject()->SetActive(false);
    }

    // The pending time-out belongs to the flight that ends here: a later flight of this copy keeps its own.
    void OnReturned() override {
        this->CancelInvoke();
        Dispose();
        HitBoxCollisionController<T>::OnReturned();
    }

    void OnTriggerEnterHitbox(Engine::GameObject* object) override {
        if (object != nullptr && !object->IsDestroyed() && object->CompareTag(this->targetTag)) {
            PlayerController* player = HitBoxRules::PlayerOf(*object);
            if (player == nullptr) {
                HitBoxRules::LogNoPlayer("BulletCollisionController", "OnTriggerEnterHitbox", *object);
            } else if (HitBoxRules::IsHittableHider(*player)) {
                if (auto* weapon = rangeWeaponCollisionController.Get())
                    weapon->SetHiderInHitbox(HitBoxRules::PlayerIdOf(*player));
            }
        }
        DestroyBullet();
    }

private:
    void FireBullet() {
        this->gameObject()->SetActive(true);
        if (auto* body = rigidBody.Get())
            body->AddForce(this->transform().forward() * bulletSpeed);
        this->Invoke([this] { DestroyBullet(); }, bulletTimeout);
    }

    void Subscribe() {
        isSubscribed = true;
        if (auto* helper = this->colliderHelper.Get())
            helper->TriggerEntered().Subscribe(this, &BulletCollisionController::OnTriggerEnteredHelper);
    }
    void Unsubscribe() {
        if (!isSubscribed)
            return;
        isSubscribed = false;
        if (auto* helper = this->colliderHelper.Get())
            helper->TriggerEntered().Unsubscribe(this, &BulletCollisionController::OnTriggerEnteredHelper);
    }
    void OnTriggerEnteredHelper(Engine::GameObject* object) { OnTriggerEnterHitbox(object); }

    // Back to the pose and rest of a fresh copy.
    void Dispose() {
        Unsubscribe();
        this->transform().SetPositionAndRotation(Engine::Vector3::zero, Engine::Quaternion::identity);
        if (auto* body = rigidBody.Get()) {
            body->SetVelocity(Engine::Vector3::zero);
            body->SetAngularVelocity(Engine::Vector3::zero);
        }
    }

    Engine::Ref<WeaponCollisionController> rangeWeaponCollisionController;
    std::string bulletId;
    float bulletSpeed = 0.0f;
    float bulletTimeout = 0.0f;
    bool isSubscribed = false;
    bool isDestroying = false;
};

// The bullet.
template <>
class BulletCollisionController<void> final : public BulletCollisionController<BulletCollisionController<void>> {};

}  // namespace Korvel::Hushling::Players
