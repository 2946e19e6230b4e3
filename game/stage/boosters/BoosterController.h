#pragma once

#include <memory>
#include <string>

#include "game/core/utilities/Guid.h"

namespace Korvel::Hushling::GameData {
class BoosterData;
}
namespace Korvel::Hushling::Gameplay {
class GameplayController;
}
namespace Korvel::Hushling::Players {
class PlayerController;
}

namespace Korvel::Hushling::Booster {

// The match's booster uses, keyed by their action id on every client. Made by the match root, updated each
// frame between the players and the stage. Main thread only.
class BoosterController {
public:
    explicit BoosterController(Gameplay::GameplayController* gameplayController);
    ~BoosterController();

    // A use asked for by the local player's booster button, or by the master when a passive booster fires: a new
    // action id travels in a Boost input record to every client. Returns that id.
    Utilities::Guid InputBooster(const std::string& playerId, const std::string& boosterId);
    // Every client, from the applied Boost record: the use's action enters the table under its id.
    void ActivateBooster(const Utilities::Guid& actionId, Players::PlayerController* player,
                         std::shared_ptr<const GameData::BoosterData> boosterData);
    void UpdateLogic();
    void Dispose();

private:
    Gameplay::GameplayController* gameplayController;
};

}  // namespace Korvel::Hushling::Booster
