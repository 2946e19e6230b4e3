#pragma once

#include <string>

#include "game/stage/boosters/BaseBoosterActionController.h"
#include "game/stage/boosters/BaseBoosterObjectController.h"
#include "platform/engine/Ref.h"

namespace Korvel::Hushling::Stage {
class ClueController;
}

namespace Korvel::Hushling::Booster {

// The bloodlust's booster object: while it lives, a trace clue owned by the user runs in the clue system (started
// by the master when the object arrives; its markers are taken down on every client when the object goes). The
// clue's source id is the spawn record's own id, so two uses of one player trace apart.
class BloodlustController final : public BaseBoosterObjectController {
public:
    void Activate(bool isMasterClient);
    void StopClue();
    // The trace's owner and source ids (from the spawn record).
    std::string OwnerId() const;
    std::string SourceId() const;

protected:
    void OnDestroy() override {
        StopClue();
        BaseBoosterObjectController::OnDestroy();
    }

private:
    Stage::ClueController* GetController();
    bool isTracing = false;
};

class BloodlustActionController final : public BaseBoosterActionController {
public:
    using BaseBoosterActionController::BaseBoosterActionController;
    const BoosterType& Type() const override;
    void Init() override;
    void SetController(BaseBoosterObjectController* controller) override;
    void DeactivateBooster(bool isAutoDeactivate) override;
    BloodlustController* Object() const { return bloodlustController.Get(); }

private:
    Engine::Ref<BloodlustController> bloodlustController;
};

}  // namespace Korvel::Hushling::Booster
