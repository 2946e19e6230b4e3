#pragma once

#include <memory>

#include "game/backend/userdata/UserDataModel.h"
#include "game/core/utilities/SharedContext.h"
#include "platform/engine/Event.h"

namespace Korvel::Hushling::UserData {

// Holder of the signed-in player's data; made by the boot object.
class UserDataManager {
public:
    ~UserDataManager();
    // Registers in the service registry.
    void Init();
    void Dispose();
    bool IsInitialized() const { return isInitialized; }

    // A new model from the backend's player answer; raises PlayerModelUpdated.
    void OnUserSignedIn(const PlayerModel& answer);
    UserDataModel* UserData() const { return userData.get(); }

    Engine::Event<UserDataModel*> PlayerModelUpdated;

private:
    bool isInitialized = false;
    ::Korvel::Utilities::SharedContext::Registration registration;
    std::unique_ptr<UserDataModel> userData;
};

}  // namespace Korvel::Hushling::UserData
