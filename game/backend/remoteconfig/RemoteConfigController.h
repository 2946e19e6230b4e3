#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/backend/environment/GameEnvironmentConfig.h"

#include "game/core/utilities/SharedContext.h"
#include "platform/engine/Component.h"
#include "platform/engine/Event.h"

namespace Korvel::Hushling::FireBaseRemoteConfig {

// The remote-configuration component of the boot scene (registered when created, for the whole run). It serves
// the start-up from the built-in resources under the data directory: the environment record from the local
// deployment document "local-deployment", the game-data document "hushling-gamedata" and the localization document
// "localizations". A fetch succeeds when the resources read; there is no hosted service or download cache behind
// it. The services address given to the program (SetServicesAddress) replaces the record's backend and hub
// addresses.
class RemoteConfigController final : public Engine::Component {
public:
    Engine::Event<> OnFetchConfigStarted;
    Engine::Event<> OnGetGameDataJsonFailed;
    Engine::Event<> OnGetLocalizationDataJsonFailed;

    using GameConfigCallback = std::function<void(std::shared_ptr<const GameEnvironment::GameEnvironmentConfig>)>;

    // Starts a fetch (raising OnFetchConfigStarted), then generates the environment record and hands it to the
    // callbacks; true when the configuration is active. A deployment document that does not read generates no
    // record (with an error line); the data documents are still served.
    bool FetchAndActivate();
    // Calls `callback` with every record generated from now on, and at once with the current one. Keyed by
    // `owner`, which removes it.
    void AddOnGameConfigGenerateSuccessCallback(const void* owner, GameConfigCallback callback);
    void RemoveOnGameConfigGenerateSuccessCallback(const void* owner);
    // The record of the last fetch; none before one, and after ClearFetchConfig.
    std::shared_ptr<const GameEnvironment::GameEnvironmentConfig> GameConfig() const { return gameConfig; }

    // "http(s)://host:port" of the local service stack for every later fetch; "" goes back to the document's.
    // False, with `error`, for any other form (the address stays as it was).
    static bool SetServicesAddress(std::string_view url, std::string& error);
    bool IsFetched() const { return isFetched; }
    void ClearFetchConfig();
    void GetGameDataJson(const std::function<void(const std::string&)>& callback);
    void GetLocalizationJson(const std::function<void(const std::string&)>& callback);

    // The built-in resource names (editor settings).
    std::string gameDataResource = "hushling-gamedata";
    std::string localizationResource = "localizations";
    std::string environmentResource = "local-deployment";
    void Fields(Engine::FieldVisitor& visitor) override;

protected:
    void Awake() override;
    void OnDestroy() override { registration.Release(); }

private:
    bool isFetched = false;
    std::shared_ptr<const GameEnvironment::GameEnvironmentConfig> gameConfig;
    std::vector<std::pair<const void*, GameConfigCallback>> generateCallbacks;
    ::Korvel::Utilities::SharedContext::Registration registration;
};

}  // namespace Korvel::Hushling::FireBaseRemoteConfig
