#include "game/match/mode/GameModeLobbyAction.h"

#include <string>

#include "game/core/app/GameController.h"
#include "game/core/utilities/SharedContext.h"
#include "game/match/mode/GameModeActionEvents.h"
#include "game/match/protocol/GameModeConfig.h"
#include "game/match/protocol/StartGameplayActionData.h"

namespace Korvel::Hushling::GameMode {

void GameModeLobbyAction::Process(std::uint8_t code, const BaseGameModeActionData& record,
                                  const ActionOrigin& /*origin*/) {
    if (code != GameModeConfig::StartGameplayCode) {
        ReportUnhandled(std::to_string(code));
        return;
    }
    const auto& start = static_cast<const StartGameplayActionData&>(record);
    if (param.Events != nullptr)
        param.Events->GameplayStarted.Invoke(start);
    if (auto* root = ::Korvel::Utilities::SharedContext::Get<MainGame::GameController>())
        root->ChangeToGameplayState();
}

}  // namespace Korvel::Hushling::GameMode
