#pragma once

#include <memory>
#include <string>

#include "game/core/utilities/Guid.h"
#include "platform/engine/Math.h"
#include "platform/engine/Ref.h"

namespace Korvel::Hushling::GameData {
class BoosterData;
}
namespace Korvel::Hushling::Gameplay {
class GameplayController;
}
namespace Korvel::Hushling::Players {
class PlayerController;
}
namespace Korvel::Hushling::Network {
class InstantiateBoosterData;
}

namespace Korvel::Engine {
class GameObject;
}

namespace Korvel::Hushling::Booster {

class BaseBoosterObjectController;
class BoosterRpcController;
class BoosterType;

// One booster use on one client, under the use's action id (the same on every client). Every client counts the
// use's duration down from the arrival of its booster object there; the client that is master at each frame runs
// the kind's per-frame step. The use ends once (`Deactivate`), by expiry, by the network's early end or at the
// result. Main thread only.
class BaseBoosterActionController {
public:
    static constexpr float tryDropRadius = 2.0f;

    BaseBoosterActionController(const Utilities::Guid& actionId, Gameplay::GameplayController* gameplayController,
                                Players::PlayerController* player,
                                std::shared_ptr<const GameData::BoosterData> boosterData);
    virtual ~BaseBoosterActionController();
    BaseBoosterActionController(const BaseBoosterActionController&) = delete;
    BaseBoosterActionController& operator=(const BaseBoosterActionController&) = delete;

    virtual const BoosterType& Type() const = 0;
    virtual void Init() = 0;
    // The use's booster object reached this client.
    virtual void SetController(BaseBoosterObjectController* controller) {}
    // The countdown starts at the booster's duration; the local user's use is reported.
    virtual void ActivateBooster();
    virtual void UpdateLogic();
    // The kind's per-frame step, on the master client.
    virtual void BoosterActivating() {}
    // The master spawns the use's booster agent: a room object in a room match, a local copy otherwise.
    virtual void InstantiateNetworkObject(const Network::InstantiateBoosterData& data, const Engine::Vector3& position,
                                          const Engine::Quaternion& rotation);
    // The early end to every client, through the agent's endpoint once the kind has it.
    virtual void SendRpcToDeactivateBooster();
    // The nearest navigation-mesh point within tryDropRadius of the user's drop point (the user's own position when
    // its character has none, or it went), else the user's position.
    virtual Engine::Vector3 CheckBoosterDropPoint() const;
    virtual void DeactivateBooster(bool isAutoDeactivate);

    // Ends the use on this client; later calls do nothing.
    void Deactivate(bool isAutoDeactivate);
    bool IsDeactivated() const { return isDeactivated; }

    void PauseActionBooster(bool value) { isPause = value; }
    void SetBoosterSuccess() { isSuccess = true; }
    bool IsSuccess() const { return isSuccess; }
    bool IsPause() const { return isPause; }
    float RemainingBoosterTime() const { return remainingBoosterTime; }
    const Utilities::Guid& BoosterActionId() const { return boosterActionId; }
    const std::shared_ptr<const GameData::BoosterData>& BoosterData() const { return boosterData; }
    // The user; null once its object is gone.
    Players::PlayerController* Player() const { return playerController.Get(); }
    // Whether this client is the room's master now (always in single player).
    virtual bool IsMasterClient() const;
    // Whether the user is this client's player.
    bool IsLocalUser() const;

    void SendBoosterUseAnalyticsEvent();
    void SendBoosterEndAnalyticsEvent();

protected:
    // The user's world pose (zero and identity once the user is gone).
    Engine::Vector3 UserPosition() const;
    Engine::Quaternion UserRotation() const;
    const std::string& UserId() const { return userId; }

    Gameplay::GameplayController* gameplayController;
    Engine::Ref<Players::PlayerController> playerController;
    std::shared_ptr<const GameData::BoosterData> boosterData;
    Engine::Ref<BoosterRpcController> rpcController;
    // The user's drop point, read from its character at creation.
    Engine::Ref<Engine::GameObject> dropPoint;
    float remainingBoosterTime = 0;
    Utilities::Guid boosterActionId;
    bool isPause = false;
    bool isSuccess = false;

private:
    std::string userId;
    bool isDeactivated = false;
};

}  // namespace Korvel::Hushling::Booster
