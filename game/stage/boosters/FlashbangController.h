#pragma once

#include <vector>

#include "game/core/utilities/Guid.h"
#include "game/players/collision/HitBoxCollisionController.h"
#include "game/stage/boosters/BaseBoosterActionController.h"
#include "game/stage/boosters/BaseBoosterObjectController.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Routine.h"

namespace Korvel::Platform::Render {
class ParticleSystem;
}
namespace Korvel::Hushling::Players {
class PlayerController;
}

namespace Korvel::Hushling::Booster {

template <class T = void>
class FlashbangCollisionController;

// The flashbang's area: the hit-box trigger, target tag and line of sight, cast from the flashbang's own raised
// centre. Its targets are the seekers and ghosts inside that it can see.
template <class T>
class FlashbangCollisionController : public Players::HitBoxCollisionController<T> {
public:
    // Forgets what the trigger tracked.
    void Init() {
        if (auto* helper = this->colliderHelper.Get())
            helper->Clear();
    }
    Engine::Vector3 centerPoint() const override {
        return Players::HitBoxCollisionController<T>::CenterPosition(this->transform().position());
    }
    bool TryGetTargetsInArea(std::vector<Players::PlayerController*>& targets) const;
};

template <>
class FlashbangCollisionController<void> final
    : public FlashbangCollisionController<FlashbangCollisionController<void>> {};

// The flashbang's booster object: the blast plays on every client; once it has gone off, the client that is
// master then picks the seekers and ghosts in sight and switches their blinding on everywhere. When the object
// goes, every client ends the blinding it shows, and the master switches its targets off.
class FlashbangController final : public BaseBoosterObjectController {
public:
    void Fields(Engine::FieldVisitor& visitor) override;
    Engine::Ref<Platform::Render::ParticleSystem> flashbangVfx;
    Engine::Ref<FlashbangCollisionController<>> collisionController;

    void Activate(const Utilities::Guid& actionId, bool isMasterClient);
    bool IsFlashbangExploded() const { return isFlashbangExploded; }
    // The players this client blinded (as master).
    const std::vector<Engine::Ref<Players::PlayerController>>& Targets() const { return targets; }
    // Seconds between the blast's start and the pick of the targets.
    float BlastDelay() const;

protected:
    void OnDestroy() override;

private:
    Engine::Routine ActivatingVfx();
    void FlashbangActivating();

    std::vector<Engine::Ref<Players::PlayerController>> targets;
    Utilities::Guid boosterActionId;
    bool isFlashbangExploded = false;
};

class FlashbangActionController final : public BaseBoosterActionController {
public:
    using BaseBoosterActionController::BaseBoosterActionController;
    const BoosterType& Type() const override;
    void Init() override;
    void SetController(BaseBoosterObjectController* controller) override;
    void DeactivateBooster(bool isAutoDeactivate) override;
    FlashbangController* Object() const { return flashbangController.Get(); }

private:
    Engine::Ref<FlashbangController> flashbangController;
};

}  // namespace Korvel::Hushling::Booster
