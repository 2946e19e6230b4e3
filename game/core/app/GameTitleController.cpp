#include "game/core/app/GameTitleController.h"

#include "game/backend/fetchconfig/FetchConfigController.h"
#include "game/core/app/GameController.h"
#include "game/core/utilities/SharedContext.h"
#include "platform/engine/ComponentRegistry.h"

HUSHLING_REGISTER_COMPONENT(Korvel::Hushling::GameTitle::GameTitleController,
                            "Korvel.Hushling.GameTitle.GameTitleController")

namespace Korvel::Hushling::GameTitle {

using ::Korvel::Utilities::SharedContext;

void GameTitleController::Awake() {
    SharedContext::Add<GameTitleController>(this);
    gameController = SharedContext::Get<MainGame::GameController>();
    if (gameController != nullptr)
        gameController->GetFetchConfigController()->FetchConfigCompleted.Subscribe(
            this, &GameTitleController::OnFetchConfigCompleted);
}

void GameTitleController::OnDestroy() {
    if (SharedContext::Get<GameTitleController>() == this)
        SharedContext::Remove<GameTitleController>();
    if (gameController != nullptr && SharedContext::Get<MainGame::GameController>() == gameController)
        gameController->GetFetchConfigController()->FetchConfigCompleted.Unsubscribe(
            this, &GameTitleController::OnFetchConfigCompleted);
}

}  // namespace Korvel::Hushling::GameTitle
