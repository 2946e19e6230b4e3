#include "game/backend/environment/GameEnvironmentController.h"

#include "game/backend/remoteconfig/RemoteConfigController.h"
#include "game/core/utilities/SharedContext.h"

namespace Korvel::Hushling::GameEnvironment {

using ::Korvel::Utilities::SharedContext;

GameEnvironmentController::~GameEnvironmentController() {
    if (record != nullptr && SharedContext::Get<GameEnvironmentConfig>() == record.get())
        SharedContext::Remove<GameEnvironmentConfig>();
}

void GameEnvironmentController::Init() {
    if (SharedContext::Get<FireBaseRemoteConfig::RemoteConfigController>() != nullptr)
        return;
    Init(std::make_shared<GameEnvironmentConfig>());
}

void GameEnvironmentController::Init(std::shared_ptr<GameEnvironmentConfig> current) {
    if (current == nullptr)
        return;
    const bool taken = SharedContext::Get<GameEnvironmentConfig>() != nullptr;
    SharedContext::Add<GameEnvironmentConfig>(current.get());  // reports the refusal of a taken key
    if (!taken)
        record = std::move(current);
}

}  // namespace Korvel::Hushling::GameEnvironment
