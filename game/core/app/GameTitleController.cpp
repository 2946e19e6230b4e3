/*
 * Registers the title component in SharedContext, where FetchConfigState finds it, and passes the
 * end of the config fetch on to the title view as OnStartPlayingTitle.
 */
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
    registration = SharedContext::Register<GameTitleController>(this);
    gameController = SharedContext::Get<MainGame::GameController>();
    if (gameController != nullptr)
        gameController->GetFetchConfigController()->FetchConfigCompleted.Subscribe(
            this, &GameTitleController::OnFetchConfigCompleted);
}

void GameTitleController::OnDestroy() {
    registration.Release();
    // The stored pointer is used only if the same controller is still registered. When the
    // controller went first, for instance at shutdown, there is nothing left to unsubscribe from.
    if (gameController != nullptr && SharedContext::Get<MainGame::GameController>() == gameController)
        gameController->GetFetchConfigController()->FetchConfigCompleted.Unsubscribe(
            this, &GameTitleController::OnFetchConfigCompleted);
}

}  // namespace Korvel::Hushling::GameTitle
