#include "game/stage/boosters/BoosterController.h"

#include "game/core/utilities/SharedContext.h"
#include "game/match/gamedata/BoosterData.h"
#include "game/players/input/InputController.h"

namespace Korvel::Hushling::Booster {

BoosterController::BoosterController(Gameplay::GameplayController* gameplayController)
    : gameplayController(gameplayController) {}
BoosterController::~BoosterController() = default;

Utilities::Guid BoosterController::InputBooster(const std::string& playerId, const std::string& boosterId) {
    Utilities::Guid actionId = Utilities::Guid::NewGuid();
    if (auto* input = ::Korvel::Utilities::SharedContext::Get<GameInput::InputController>())
        input->Boost(playerId, boosterId, actionId);
    return actionId;
}
void BoosterController::ActivateBooster(const Utilities::Guid& /*actionId*/, Players::PlayerController* /*player*/,
                                        std::shared_ptr<const GameData::BoosterData> /*boosterData*/) {}
void BoosterController::UpdateLogic() {}
void BoosterController::Dispose() {}

}  // namespace Korvel::Hushling::Booster
