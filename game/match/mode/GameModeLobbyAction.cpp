/*
 * Handles the start of the match: it stores the stage id in the user data, raises GameplayStarted
 * and then asks the application root to change state. The order matters, because the state change
 * comes last and finds the stage already set. Each of the three targets may be absent, and then
 * only its own step is skipped.
 */
#include "game/match/mode/GameModeLobbyAction.h"

#include <string>

#include "game/backend/userdata/UserDataManager.h"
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
    // The cast relies on the code test above; keep it after the early return.
    const auto& start = static_cast<const StartGameplayActionData&>(record);
    // Every client, the master included, keeps the match's stage before the gameplay state loads it.
    if (auto* users = ::Korvel::Utilities::SharedContext::Get<UserData::UserDataManager>())
        if (auto* user = users->UserData())
            user->SetStageId(start.StageID);
    if (param.Events != nullptr)
        param.Events->GameplayStarted.Invoke(start);
    if (auto* root = ::Korvel::Utilities::SharedContext::Get<MainGame::GameController>())
        root->ChangeToGameplayState();
}

}  // namespace Korvel::Hushling::GameMode
