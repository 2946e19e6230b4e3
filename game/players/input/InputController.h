#pragma once

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/core/utilities/Guid.h"
#include "game/core/utilities/SharedContext.h"
#include "game/players/input/InputData.h"
#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/engine/Ref.h"

namespace Korvel::Hushling::Gameplay {
class GameplayController;
}

namespace Korvel::Hushling::GameInput {

// The single entry point of everything a player does in a match: the HUD, the hiding-object choice, the boosters
// and the interaction rules call it with a player id; it makes the record, keeps it in that player's queue of the
// match and hands it to the match's player group, which applies it before the call returns. Lives on the boot
// object across scene loads; registered once initialised. Main thread only.
class InputController final : public Engine::Component {
public:
    using InputQueue = std::deque<std::shared_ptr<const InputData>>;

    void Init();
    bool IsInitialized() const { return isInitialized; }

    void Idle(const std::string& playerId);
    void Walk(const std::string& playerId, const Engine::Vector3& direction);
    void Sprint(const std::string& playerId, const Engine::Vector3& direction);
    void Crouch(const std::string& playerId, const Engine::Vector3& direction);
    // Any type other than Walk, Sprint or Crouch makes an Idle record with a zero direction.
    void ProcessMovementInput(const std::string& playerId, MovementInputType type, const Engine::Vector3& direction);

    void Trans(const std::string& playerId, bool isHidingObject, bool isStartDelay);
    void Select(const std::string& playerId, const std::string& hidingObjectId, bool isAutoSelect);
    void Catch(const std::string& playerId);
    void Hit(const std::string& playerId, const std::string& killerId);
    void Dead(const std::string& playerId, const std::string& killerId);
    void Respawn(const std::string& playerId);
    void Boost(const std::string& playerId, const std::string& boosterId, const Utilities::Guid& actionId);
    void Revive(const std::string& playerId);

    // The player's records of this match, oldest first; false when the player has made none.
    bool TryGetInputs(const std::string& playerId, InputQueue& inputs) const;
    // Empties every queue and drops the held gameplay controller (the match has ended).
    void ClearInput();

protected:
    void OnDestroy() override;

private:
    void Process(std::shared_ptr<const InputData> record);
    void AddInputData(const std::string& playerId, std::shared_ptr<const InputData> record);
    void SendInput(const InputData& record);

    bool isInitialized = false;
    std::map<std::string, InputQueue> inputQueue;
    Engine::Ref<Gameplay::GameplayController> gameplayController;
    ::Korvel::Utilities::SharedContext::Registration registration;
};

}  // namespace Korvel::Hushling::GameInput
