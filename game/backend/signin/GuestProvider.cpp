/*
 * Registers a new guest with the backend or fetches the stored one, then reports the outcome
 * through events and the callbacks held by the base class. SignIn picks the path by whether a
 * usable id is stored, while ValidateUserStatus takes the fetch path at start-up and answers
 * through `done` instead of OnProcessSuccess. The preferences written after a registration are
 * what later makes HasGuestUser true, and SignOut removes them again.
 */
#include "game/backend/signin/GuestProvider.h"

#include "game/backend/network/requests/BackendRequests.h"
#include "game/backend/signin/UserSignInManager.h"
#include "game/core/settings/PlayerPrefs.h"
#include "game/core/utilities/DebugLogHelper.h"
#include "game/core/utilities/Guid.h"
#include "game/core/utilities/LogChannel.h"

namespace Korvel::Hushling::Authentication {

using Utilities::DebugLogHelper;
using Utilities::LogChannel;

namespace {
void DebugLog(const std::string& line) {
    DebugLogHelper::Log(line, LogChannel::StagingAndDevelopment);
}
void DebugLogError(const std::string& line) {
    DebugLogHelper::LogError(line, LogChannel::StagingAndDevelopment);
}
}  // namespace

GuestProvider::~GuestProvider() {
    *alive = false;
}

std::string GuestProvider::providerId() const {
    return std::string(UserSignInManager::GuestProviderId);
}

// Expects a stored usable id, which StartAuthenticate makes sure of by asking HasGuestUser first.
void GuestProvider::ValidateUserStatus(std::function<void(bool)> done) {
    GetPlayer(userSignInManager.StoredGuestPlayerId(), std::move(done), true);
}

void GuestProvider::GetPlayer(const std::string& id, std::function<void(bool)> done, bool startUp) {
    using Request = NetworkBackend::GetPlayerByIdBackendRequest;
    // The answer can arrive after this provider is gone. The weak pointer expires together with
    // `alive`, so it has to be tested before the callback touches `this`.
    std::weak_ptr<bool> guard = alive;
    std::make_shared<Request>(id, [this, guard, done, startUp](bool success, const Request::Answer* answer) {
        if (guard.expired())
            return;
        if (!success || answer == nullptr || !answer->IsSuccess || !answer->Data) {
            DebugLogError("Backend: Get player by id request from the backend has failed.");
            // At start-up `done(false)` travels as the follow-up of the failure, so the manager's
            // check stays open until that follow-up runs, which is after the player has closed the
            // popup.
            if (startUp)
                OnProcessFailed("4000504", false, [done] {
                    if (done)
                        done(false);
                });
            else
                OnProcessFailed("4000504", false, {});
            return;
        }
        if (startUp)
            DebugLog("GuestProvider: Auto login as guest with playerId: " + answer->Data->Id.value_or("") +
                     " and name: " + answer->Data->Name.value_or(""));
        OnUserSignedIn.Invoke(*answer->Data);
        // The start-up path leaves out OnProcessSuccess because EndCheck raises
        // OnAuthenticationSuccess(true) itself; calling both would announce the same guest twice.
        if (startUp) {
            if (done)
                done(true);
        } else {
            OnProcessSuccess();
        }
    })->RequestToBackend();
}

void GuestProvider::SignIn() {
    if (userSignInManager.HasGuestUser()) {
        GetPlayer(userSignInManager.StoredGuestPlayerId(), {}, false);
        return;
    }
    using Request = NetworkBackend::RegisterBackendRequest;
    std::weak_ptr<bool> guard = alive;
    const std::string id = Utilities::Guid::NewGuid().ToString();
    std::make_shared<Request>(id, [this, guard](bool success, const Request::Answer* answer) {
        if (guard.expired())
            return;
        // A missing answer, missing data or missing id all become "", which IsUsableGuestId
        // refuses. Past that test the answer is known to carry Data, so it is dereferenced without
        // another check.
        const std::string answeredId = answer != nullptr && answer->Data ? answer->Data->Id.value_or("") : "";
        if (!success || answer == nullptr || !answer->IsSuccess || !UserSignInManager::IsUsableGuestId(answeredId)) {
            DebugLogError("Backend: Register guest user request to the backend has failed.");
            OnProcessFailed("4000701", false, {});
            return;
        }
        DebugLog("Guest login with playerId: " + answeredId + ", playerName: " + answer->Data->Name.value_or(""));
        // Both preferences are written before the events, so a handler that asks the manager
        // already finds the guest.
        Settings::PlayerPrefs::SetString(UserSignInManager::CurrentGuestPlayerIdKey, answeredId);
        Settings::PlayerPrefs::SetString(UserSignInManager::CurrentProviderIdKey, UserSignInManager::GuestProviderId);
        OnUserRegisterSuccess.Invoke();
        OnUserSignedIn.Invoke(*answer->Data);
        OnProcessSuccess();
    })->RequestToBackend();
}

// After an error the stored id stays, so the next sign-in fetches the same player instead of
// registering a new one.
void GuestProvider::SignOut(bool hasError) {
    if (hasError)
        return;
    Settings::PlayerPrefs::DeleteKey(UserSignInManager::CurrentGuestPlayerIdKey);
    Settings::PlayerPrefs::DeleteKey(UserSignInManager::CurrentProviderIdKey);
}

}  // namespace Korvel::Hushling::Authentication
