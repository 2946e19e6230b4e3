#pragma once

#include <memory>

#include "game/backend/network/BaseResponseModel.h"
#include "game/backend/userdata/UserDataModel.h"
#include "game/core/utilities/SharedContext.h"
#include "platform/engine/Event.h"

namespace Korvel::Hushling::UserData {

// Holder of the signed-in player's data; made by the boot object.
class UserDataManager {
public:
    static constexpr const char* UserIdKey = "UserID";

    ~UserDataManager();
    // Registers in the service registry.
    void Init();
    void Dispose();
    bool IsInitialized() const { return isInitialized; }

    // A new model from the backend's player answer, then PlayerModelUpdated. An answer without a player leaves
    // the signed-in data as it was (with an error line).
    void OnUserSignedIn(const Generic::NetworkBackend::EventResponseModel<PlayerModel>& response);
    UserDataModel* UserData() const { return userData.get(); }
    // Initialised, with a signed-in player.
    bool VeriftyPlayerData() const { return isInitialized && userData != nullptr && userData->PlayerData != nullptr; }

    Engine::Event<const PlayerModel&> PlayerModelUpdated;

private:
    bool isInitialized = false;
    ::Korvel::Utilities::SharedContext::Registration registration;
    std::unique_ptr<UserDataModel> userData;
};

}  // namespace Korvel::Hushling::UserData
