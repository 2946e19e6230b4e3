#pragma once

#include "game/stage/boosters/BaseBoosterActionController.h"
#include "game/stage/boosters/BaseBoosterObjectController.h"
#include "platform/engine/Math.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Routine.h"

namespace Korvel::Hushling::Players {
class PlayerController;
}

namespace Korvel::Hushling::Booster {

// The second wind's booster object: on the user's own client it teleports the user to a random point of the
// navigation mesh between the two corners and, on arrival (or after a second at most), sets the injured speed.
// When it goes, on every client, the user is mortal again at full speed.
class SecondWindController final : public BaseBoosterObjectController {
public:
    // The longest the teleport waits for the user to stand at the destination.
    static constexpr float teleportWaitLimit = 1.0f;

    void Fields(Engine::FieldVisitor& visitor) override;
    float tryTeleportBufferRadius = 10.0f;
    Engine::Vector3 TopCornerPos{10, 0, -10};
    Engine::Vector3 BottomCornerPos{-50, 0, 30};

    void Activate(Players::PlayerController* player, float injuredSpeedRate);
    void SetUser(Players::PlayerController* player, float rate);
    // The random point before it is snapped to the mesh.
    Engine::Vector3 RandomCornerPoint() const;
    void RandomTeleportDestinaton();
    bool HasTeleported() const { return hasTeleported; }

protected:
    void OnDestroy() override;

private:
    Engine::Routine Teleport(Engine::Vector3 destination);

    Engine::Ref<Players::PlayerController> playerController;
    float injuredSpeedRate = 1.0f;
    bool hasTeleported = false;
};

class SecondWindActionController final : public BaseBoosterActionController {
public:
    using BaseBoosterActionController::BaseBoosterActionController;
    const BoosterType& Type() const override;
    void Init() override;
    void SetController(BaseBoosterObjectController* controller) override;
    void DeactivateBooster(bool isAutoDeactivate) override;
    SecondWindController* Object() const { return secondWindController.Get(); }

private:
    void LoadActionConfig();
    void InstantiateSecondWind();

    Engine::Ref<SecondWindController> secondWindController;
    float injuredSpeedRate = 1.0f;
};

}  // namespace Korvel::Hushling::Booster
