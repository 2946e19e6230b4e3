/*
 * Chooses between a copy of the remote record and a default one, then registers it and holds both
 * the record and its registration.
 */
#include "game/backend/environment/GameEnvironmentController.h"

#include "game/backend/remoteconfig/RemoteConfigController.h"
#include "game/core/utilities/SharedContext.h"

namespace Korvel::Hushling::GameEnvironment {

using ::Korvel::Utilities::SharedContext;

GameEnvironmentController::~GameEnvironmentController() {
    registration.Release();  // before the record it names goes
}

void GameEnvironmentController::Init() {
    if (auto* remote = SharedContext::Get<FireBaseRemoteConfig::RemoteConfigController>()) {
        if (auto current = remote->GameEnvironmentConfig())
            Init(std::make_shared<GameEnvironmentConfig>(*current));
        // Returns even when nothing was fetched yet, so defaults do not stand in for a pending
        // record.
        return;
    }
    Init(std::make_shared<GameEnvironmentConfig>());
}

void GameEnvironmentController::Init(std::shared_ptr<GameEnvironmentConfig> current) {
    if (current == nullptr)
        return;
    auto accepted = SharedContext::Register<GameEnvironmentConfig>(current.get());  // reports a refusal
    // A refusal leaves the earlier record and registration in place.
    if (!accepted)
        return;
    // Replaced before the record, so the old registration never outlives the record it names.
    registration = std::move(accepted);
    record = std::move(current);
}

}  // namespace Korvel::Hushling::GameEnvironment
