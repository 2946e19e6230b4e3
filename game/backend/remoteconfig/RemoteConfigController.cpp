#include "game/backend/remoteconfig/RemoteConfigController.h"

#include <cctype>

#include "game/core/utilities/DebugLogHelper.h"
#include "game/core/utilities/SharedContext.h"
#include "game/core/utilities/json/JsonCodec.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/FieldVisitor.h"
#include "platform/engine/Runtime.h"
#include "platform/storage/DataFolders.h"

HUSHLING_REGISTER_COMPONENT(Korvel::Hushling::FireBaseRemoteConfig::RemoteConfigController,
                            "Korvel.Hushling.FireBaseRemoteConfig.RemoteConfigController")

namespace Korvel::Hushling::FireBaseRemoteConfig {

using Utilities::DebugLogHelper;

namespace {
std::string BuiltIn(const std::string& resource) {
    Engine::Runtime* runtime = Engine::Runtime::Current();
    Platform::Storage::DataFolders folders(Platform::Storage::DataFolders::DefaultPersistentRoot(),
                                           runtime != nullptr ? runtime->DataDirectory() : "data");
    return folders.LoadResource(resource).value_or(std::string{});
}

struct ServicesAddress {
    bool isSsl = false;
    std::string host;
    std::string port;
};
std::optional<ServicesAddress>& CurrentServicesAddress() {
    static std::optional<ServicesAddress> address;
    return address;
}
}  // namespace

bool RemoteConfigController::SetServicesAddress(std::string_view url, std::string& error) {
    if (url.empty()) {
        CurrentServicesAddress().reset();
        return true;
    }
    ServicesAddress address;
    std::string_view rest = url;
    if (rest.rfind("http://", 0) == 0) {
        rest.remove_prefix(7);
    } else if (rest.rfind("https://", 0) == 0) {
        address.isSsl = true;
        rest.remove_prefix(8);
    } else {
        error = "the services address must start with http:// or https://";
        return false;
    }
    if (!rest.empty() && rest.back() == '/')
        rest.remove_suffix(1);
    const size_t colon = rest.rfind(':');
    if (colon == std::string_view::npos || colon == 0 || colon + 1 == rest.size()) {
        error = "the services address needs a host and a port, as in http://127.0.0.1:44345";
        return false;
    }
    address.host = std::string(rest.substr(0, colon));
    address.port = std::string(rest.substr(colon + 1));
    for (char c : address.host)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-')) {
            error = "the services address's host may hold letters, digits, '.' and '-' only";
            return false;
        }
    int port = 0;
    for (char c : address.port) {
        if (c < '0' || c > '9' || address.port.size() > 5) {
            error = "the services address's port must be a number from 1 to 65535";
            return false;
        }
        port = port * 10 + (c - '0');
    }
    if (port < 1 || port > 65535) {
        error = "the services address's port must be a number from 1 to 65535";
        return false;
    }
    CurrentServicesAddress() = std::move(address);
    return true;
}

void RemoteConfigController::AddOnGameConfigGenerateSuccessCallback(const void* owner, GameConfigCallback callback) {
    if (!callback)
        return;
    RemoveOnGameConfigGenerateSuccessCallback(owner);
    generateCallbacks.emplace_back(owner, callback);
    if (gameConfig != nullptr)
        callback(gameConfig);
}

void RemoteConfigController::RemoveOnGameConfigGenerateSuccessCallback(const void* owner) {
    std::erase_if(generateCallbacks, [owner](const auto& entry) { return entry.first == owner; });
}

void RemoteConfigController::Fields(Engine::FieldVisitor& v) {
    v("gameDataResource", gameDataResource);
    v("localizationResource", localizationResource);
    v("environmentResource", environmentResource);
}

void RemoteConfigController::Awake() {
    Engine::Object::DontDestroyOnLoad(gameObject());
    registration = ::Korvel::Utilities::SharedContext::Register<RemoteConfigController>(this);
}

bool RemoteConfigController::FetchAndActivate() {
    OnFetchConfigStarted.Invoke();
    isFetched = true;
    auto config = std::make_shared<GameEnvironment::GameEnvironmentConfig>();
    std::string text = BuiltIn(environmentResource), error;
    if (text.empty()) {
        DebugLogHelper::LogWarning("[RemoteConfigController] FetchAndActivate : no deployment document \"" +
                                   environmentResource + "\"; no environment record.");
        gameConfig.reset();
        return true;
    }
    if (!Json::GameDataJson::TryRead(std::string_view(text), *config, error)) {
        DebugLogHelper::LogError("[RemoteConfigController] FetchAndActivate : the deployment document \"" +
                                 environmentResource + "\" does not read; no environment record. " + error);
        gameConfig.reset();
        return true;
    }
    if (const auto& address = CurrentServicesAddress()) {
        config->IsSSL = address->isSsl;
        config->API = address->host;
        config->APIPort = address->port;
        config->SignalR = address->host;
        config->SignalRPort = address->port;
    }
    gameConfig = std::move(config);
    // A copy: a callback may add or remove callbacks.
    auto callbacks = generateCallbacks;
    for (const auto& [owner, callback] : callbacks)
        callback(gameConfig);
    return true;
}

void RemoteConfigController::ClearFetchConfig() {
    isFetched = false;
    gameConfig.reset();
}

void RemoteConfigController::GetGameDataJson(const std::function<void(const std::string&)>& callback) {
    std::string text = isFetched ? BuiltIn(gameDataResource) : std::string{};
    if (text.empty())
        OnGetGameDataJsonFailed.Invoke();
    callback(text);
}

void RemoteConfigController::GetLocalizationJson(const std::function<void(const std::string&)>& callback) {
    std::string text = BuiltIn(localizationResource);
    if (text.empty())
        OnGetLocalizationDataJsonFailed.Invoke();
    callback(text);
}

}  // namespace Korvel::Hushling::FireBaseRemoteConfig
