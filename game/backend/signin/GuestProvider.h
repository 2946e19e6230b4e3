#pragma once

#include <functional>
#include <memory>
#include <string>

#include "game/backend/signin/BaseProvider.h"
#include "game/backend/userdata/UserDataModel.h"
#include "platform/engine/Event.h"

namespace Korvel::Hushling::Authentication {

// The guest: a backend player known only by the id under "currentGuestPlayerId". A sign-in without a stored id
// registers a new player (a random UUID sent, the backend's answered id stored); with one, it asks the backend
// for that player. Log lines name player ids and names, never a token.
class GuestProvider final : public BaseProvider {
public:
    using BaseProvider::BaseProvider;
    ~GuestProvider() override;

    Engine::Event<const UserData::PlayerModel&> OnUserSignedIn;
    Engine::Event<> OnUserRegisterSuccess;

    std::string providerId() const override;
    void SignIn() override;
    void SignOut(bool hasError) override;
    // The start-up check of the stored guest: `done(true)` once the backend named the player.
    void ValidateUserStatus(std::function<void(bool)> done);

private:
    void GetPlayer(const std::string& id, std::function<void(bool)> done, bool startUp);
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};

}  // namespace Korvel::Hushling::Authentication
