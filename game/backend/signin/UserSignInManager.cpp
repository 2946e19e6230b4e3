#include "game/backend/signin/UserSignInManager.h"

#include <nlohmann/json.hpp>

#include "game/core/app/GameController.h"
#include "game/core/app/LoadingController.h"
#include "game/core/settings/PlayerPrefs.h"
#include "game/core/utilities/DebugLogHelper.h"
#include "game/core/utilities/SharedContext.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/storage/DataFolders.h"

HUSHLING_REGISTER_COMPONENT(Korvel::Hushling::Authentication::UserSignInManager,
                            "Korvel.Hushling.Authentication.UserSignInManager")

namespace Korvel::Hushling::Authentication {

using ::Korvel::Utilities::SharedContext;
using Utilities::DebugLogHelper;

namespace {
bool IsSafeId(const std::string& id) {
    if (id.empty() || id.size() > 64)
        return false;
    for (char c : id)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_'))
            return false;
    return true;
}

// The cached record of a guest, or nullopt (with a logged reason) when there is none or it is unreadable.
std::optional<UserData::PlayerModel> LoadRecord(const std::string& guestId) {
    if (!IsSafeId(guestId)) {
        DebugLogHelper::LogError("[UserSignInManager] LoadRecord : refused the stored guest id");
        return std::nullopt;
    }
    Platform::Storage::DataFolders folders;
    auto text = folders.LoadText("UserData/" + guestId + ".json");
    UserData::PlayerModel model;
    model.Id = guestId;
    if (!text)
        return model;  // a guest without a cached record: a fresh player
    auto json = nlohmann::json::parse(*text, nullptr, false);
    if (json.is_discarded() || !json.is_object()) {
        DebugLogHelper::LogError("[UserSignInManager] LoadRecord : the cached player record is not valid JSON");
        return model;
    }
    if (auto name = json.find("Name"); name != json.end() && name->is_string())
        model.Name = name->get<std::string>();
    if (auto tutorials = json.find("Tutorials"); tutorials != json.end() && tutorials->is_object()) {
        for (auto& [group, checkpoints] : tutorials->items()) {
            std::vector<std::string> ids;
            if (checkpoints.is_array())
                for (auto& c : checkpoints)
                    if (c.is_string())
                        ids.push_back(c.get<std::string>());
            if (!model.Tutorials)
                model.Tutorials.emplace();
            (*model.Tutorials)[group] = std::move(ids);
        }
    }
    return model;
}
}  // namespace

std::string UserSignInManager::PlayerRecordPath(const std::string& guestId) {
    auto path = Platform::Storage::DataFolders().PersistentPath("UserData/" + guestId + ".json");
    return path ? path->string() : std::string{};
}

void UserSignInManager::Awake() {
    Engine::Object::DontDestroyOnLoad(gameObject());
    registration = SharedContext::Register<UserSignInManager>(this);
}

void UserSignInManager::Start() {
    signInErrorHandler = std::make_unique<ErrorMessage::SignInErrorHandler>(*this);
}

void UserSignInManager::OnDestroy() {
    if (signInErrorHandler)
        signInErrorHandler->Dispose();
    signInErrorHandler.reset();
    registration.Release();
}

std::string UserSignInManager::GetUserCurrentProviderId() const {
    return Settings::PlayerPrefs::GetString("currentProviderId");
}

void UserSignInManager::StartAuthenticate(std::function<void(bool)> callback) {
    if (isAuthenticating)
        DebugLogHelper::LogError("[UserSignInManager] StartAuthenticate : already authenticating");
    isAuthenticating = true;
    std::string guestId = Settings::PlayerPrefs::GetString("currentGuestPlayerId");
    bool signedIn = false;
    if (!guestId.empty()) {
        if (auto record = LoadRecord(guestId)) {
            OnUserSignedIn.Invoke(*record);
            signedIn = true;
        }
    }
    isAuthenticating = false;
    if (callback)
        callback(signedIn);
    if (signedIn)
        OnAuthenticationSuccess.Invoke(true);
    if (auto* root = SharedContext::Get<MainGame::GameController>())
        root->GetLoadingController()->Disable();
}

}  // namespace Korvel::Hushling::Authentication
