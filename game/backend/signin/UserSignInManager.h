#pragma once

#include <functional>
#include <memory>
#include <string>

#include "game/backend/errors/SignInErrorHandler.h"
#include "game/backend/userdata/UserDataModel.h"
#include "game/core/utilities/SharedContext.h"
#include "platform/engine/Component.h"
#include "platform/engine/Event.h"

namespace Korvel::Hushling::Authentication {

// Signs the player in. It knows the stored guest only: the preference "currentGuestPlayerId" names it, and its
// player record comes from the local record cache ("<persistent data>/UserData/<id>.json"). Registers itself when
// created, so the application root, made before the first frame, always finds it (see GameController). Failures
// go out through OnAuthenticationFailure, which its SignInErrorHandler shows as error popups.
class UserSignInManager final : public Engine::Component {
public:
    Engine::Event<const UserData::PlayerModel&> OnUserSignedIn;
    Engine::Event<> OnUserRegisterSuccess;
    Engine::Event<bool> OnAuthenticationSuccess;  // true: the sign-in was automatic
    // A process failed with `errorCode`; `afterPopupConfirmation` runs once the player has closed its popup.
    Engine::Event<const std::string&, bool, std::function<void()>> OnAuthenticationFailure;

    // Signs in the stored user, if any; `callback` learns whether a user is signed in.
    void StartAuthenticate(std::function<void(bool)> callback);
    bool IsExistingFirebaseUserOnBackend() const { return isExistingOnBackend; }
    // Set by the sign-in once the backend has answered whether the account already had a player.
    void SetExistingOnBackend(bool value) { isExistingOnBackend = value; }
    std::string GetUserCurrentProviderId() const;

    // The path of a guest's cached player record.
    static std::string PlayerRecordPath(const std::string& guestId);

protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    bool isAuthenticating = false;
    bool isExistingOnBackend = true;
    std::unique_ptr<ErrorMessage::SignInErrorHandler> signInErrorHandler;
    ::Korvel::Utilities::SharedContext::Registration registration;
};

}  // namespace Korvel::Hushling::Authentication
