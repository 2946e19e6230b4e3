#include "game/backend/userdata/UserDataManager.h"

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

void UserDataManager::OnUserSignedIn(const PlayerModel& answer) {
    userData = std::make_unique<UserDataModel>(answer);
    PlayerModelUpdated.Invoke(userData.get());
}

}  // namespace Korvel::Hushling::UserData
