#pragma once

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "game/core/assets/pooling/PoolObject.h"
#include "game/core/utilities/ColliderTrigger3DHelper.h"
#include "game/stage/boosters/IHitboxHandler.h"
#include "platform/engine/FieldVisitor.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Math.h"
#include "platform/engine/Ref.h"
#include "platform/physics/Physics.h"

namespace Korvel::Hushling::Players {

class PlayerController;

// What a hit box asks of the characters it touches.
namespace HitBoxRules {
// The character's player (on the object or above it), or null.
PlayerController* PlayerOf(Engine::GameObject& object);
// A hider that may be hit now.
bool IsHittableHider(const PlayerController& player);
const std::string& PlayerIdOf(const PlayerController& player);
// Logs, naming the object, that an object under the target tag carries no player.
void LogNoPlayer(std::string_view className, std::string_view method, const Engine::GameObject& object);
void LogMissingObject();
}  // namespace HitBoxRules

// `HitBoxCollisionController<T>` is the pooled hit-box base (T the concrete pooled component), and
// `HitBoxCollisionController<>` the concrete melee hit box.
template <class T = void>
class HitBoxCollisionController;

// A trigger volume that reports the hittable hiders inside it which the owner character can see. Set on the
// template: the collider helper that lists the objects inside by tag, the tag of the characters it can hit and
// the tags of objects that block the line of sight. Live (`IsHitboxActivated`) while a catch's window is open;
// asking for hiders does not look at that. Main thread only.
template <class T>
class HitBoxCollisionController : public Pooling::PoolObject<T>, public Booster::IHitboxHandler {
public:
    // The most ray hits a line-of-sight test looks at.
    static constexpr int maxOverlap = 50;

    std::vector<std::string> blockingTag;
    Engine::Ref<Utilities::ColliderTrigger3DHelper> colliderHelper;
    std::string targetTag;

    void Fields(Engine::FieldVisitor& v) override {
        Pooling::PoolObject<void>::Fields(v);
        v("blockingTag", blockingTag);
        v("colliderHelper", colliderHelper);
        v("targetTag", targetTag);
    }

    static Engine::Vector3 CenterPosition(const Engine::Vector3& position) {
        return position + Engine::Vector3(0.0f, 0.5f, 0.0f);
    }

    // Binds the hit box to its owner and forgets what its trigger held.
    void Init(Engine::Transform* characterTransform) {
        characterObject.Reset(characterTransform != nullptr ? characterTransform->gameObject() : nullptr);
        if (auto* helper = colliderHelper.Get())
            helper->Clear();
    }

    bool IsHitboxActivated() const override { return isActivated; }
    // The owner's raised centre, where line-of-sight rays start.
    virtual Engine::Vector3 centerPoint() const {
        const Engine::GameObject* character = characterObject.Get();
        return CenterPosition(character != nullptr ? character->transform().position() : this->transform().position());
    }
    virtual void SetActivatedHitbox(bool value) { isActivated = value; }

    // The hittable hiders inside the trigger, in the order they entered, that the owner can see.
    virtual bool TryGetHidersInHitbox(std::vector<std::string>& hiders) {
        hiders.clear();
        Utilities::ColliderHelper::ObjectList inside;
        Utilities::ColliderTrigger3DHelper* helper = colliderHelper.Get();
        if (helper == nullptr || !helper->TryGetTriggerList(targetTag, inside))
            return false;
        for (const auto& entry : inside) {
            Engine::GameObject* object = entry.Get();
            if (object == nullptr) {
                HitBoxRules::LogMissingObject();
                continue;
            }
            if (!HaveLineOfSight(*object))
                continue;
            PlayerController* player = HitBoxRules::PlayerOf(*object);
            if (player == nullptr) {
                HitBoxRules::LogNoPlayer("HitBoxCollisionController", "TryGetHidersInHitbox", *object);
                continue;
            }
            if (HitBoxRules::IsHittableHider(*player))
                hiders.push_back(HitBoxRules::PlayerIdOf(*player));
        }
        return !hiders.empty();
    }

    virtual bool IsRaycastBlocked(const Engine::RaycastHit& hit) const {
        return hit.collider != nullptr &&
               std::find(blockingTag.begin(), blockingTag.end(), hit.tag()) != blockingTag.end();
    }
    virtual void OnTriggerEnterHitbox(Engine::GameObject* object) {}

    // One ray between the raised centres, at most their distance long, nearest of at most 50 hits first: a
    // blocking tag first means no sight, the target's own collider first means sight; neither means none.
    bool HaveLineOfSight(Engine::GameObject& target) const {
        const Engine::Vector3 from = centerPoint();
        const Engine::Vector3 to = CenterPosition(target.transform().position());
        const Engine::Vector3 direction = (to - from).Normalized();
        const float length = Engine::Vector3::Distance(from, to);
        std::array<Engine::RaycastHit, maxOverlap> hits{};
        const int count = Engine::Physics::RaycastNonAlloc(from, direction, hits, length);
        std::vector<const Engine::RaycastHit*> ordered;
        for (int i = 0; i < count; ++i)
            if (hits[i].collider != nullptr)
                ordered.push_back(&hits[i]);
        std::stable_sort(ordered.begin(), ordered.end(),
                         [](const Engine::RaycastHit* a, const Engine::RaycastHit* b) { return a->distance < b->distance; });
        for (const Engine::RaycastHit* hit : ordered) {
            if (IsRaycastBlocked(*hit))
                return false;
            if (hit->gameObject() == &target)
                return true;
        }
        return false;
    }

    Engine::GameObject* CharacterObject() const { return characterObject.Get(); }

protected:
    Engine::Ref<Engine::GameObject> characterObject;
    bool isActivated = false;
};

// The melee hit box.
template <>
class HitBoxCollisionController<void> final : public HitBoxCollisionController<HitBoxCollisionController<void>> {};

}  // namespace Korvel::Hushling::Players
