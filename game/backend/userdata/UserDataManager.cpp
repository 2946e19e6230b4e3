/*
 * Publishes itself in SharedContext between Init and Dispose and holds the signed-in player's
 * data. Each sign-in builds a new UserDataModel, so pointers into the previous one do not survive
 * it.
 */
#include "game/backend/userdata/UserDataManager.h"

#include "game/core/utilities/DebugLogHelper.h"
#include "game/core/utilities/SharedContext.h"

namespace Korvel::Hushling::UserData {

using ::Korvel::Utilities::SharedContext;

UserDataManager::~UserDataManager() {
    Dispose();
}

void UserDataManager::Init() {
    if (isInitialized)
        return;
    registration = SharedContext::Register<UserDataManager>(this);
    isInitialized = true;
}

void UserDataManager::Dispose() {
    registration.Release();
    isInitialized = false;
    userData.reset();
}

void UserDataManager::OnUserSignedIn(const Generic::NetworkBackend::EventResponseModel<PlayerModel>& response) {
    if (!response.Data) {
        Utilities::DebugLogHelper::LogError("UserDataManager: OnUserSignedIn was called without a player.");
        return;
    }
    // Filled before it replaces the old model, and the event comes last, so subscribers already
    // find the new data.
    auto model = std::make_unique<UserDataModel>();
    model->SetPlayerData(*response.Data);
    userData = std::move(model);
    PlayerModelUpdated.Invoke(*response.Data);
}

}  // namespace Korvel::Hushling::UserData
