#pragma once

#include <functional>
#include <string>

namespace Korvel::Hushling::Authentication {

class UserSignInManager;

// One way of signing in. A process ends in exactly one of the two callbacks the manager gave: success, or failure
// with an error code ("" ends it quietly, as a sign-in the player cancelled), whether to restart after the popup
// and what to run once the popup is closed.
class BaseProvider {
public:
    using ProcessSuccess = std::function<void()>;
    using ProcessFailure = std::function<void(const std::string& errorCode, bool isNeededToRestart,
                                              std::function<void()> afterPopupConfirmation)>;

    BaseProvider(UserSignInManager& manager, ProcessSuccess onSuccess, ProcessFailure onFailure)
        : userSignInManager(manager), onProcessSuccess(std::move(onSuccess)), onProcessFailed(std::move(onFailure)) {}
    virtual ~BaseProvider() = default;
    BaseProvider(const BaseProvider&) = delete;
    BaseProvider& operator=(const BaseProvider&) = delete;

    virtual std::string providerId() const = 0;
    virtual void Init() {}
    virtual void SignIn() = 0;
    virtual void SignOut(bool hasError) = 0;

protected:
    void OnProcessSuccess() {
        if (onProcessSuccess)
            onProcessSuccess();
    }
    void OnProcessFailed(const std::string& code = {}, bool restart = false, std::function<void()> after = {}) {
        if (onProcessFailed)
            onProcessFailed(code, restart, std::move(after));
    }

    UserSignInManager& userSignInManager;

private:
    ProcessSuccess onProcessSuccess;
    ProcessFailure onProcessFailed;
};

}  // namespace Korvel::Hushling::Authentication
