#include "game/stage/boosters/BoosterController.h"

#include "game/match/gamedata/BoosterData.h"

namespace Korvel::Hushling::Booster {

BoosterController::BoosterController(Gameplay::GameplayController* gameplayController)
    : gameplayController(gameplayController) {}
BoosterController::~BoosterController() = default;

Utilities::Guid BoosterController::InputBooster(const std::string& /*playerId*/, const std::string& /*boosterId*/) {
    return Utilities::Guid::NewGuid();
}
void BoosterController::ActivateBooster(const Utilities::Guid& /*actionId*/, Players::PlayerController* /*player*/,
                                        std::shared_ptr<const GameData::BoosterData> /*boosterData*/) {}
void BoosterController::UpdateLogic() {}
void BoosterController::Dispose() {}

}  // namespace Korvel::Hushling::Booster
