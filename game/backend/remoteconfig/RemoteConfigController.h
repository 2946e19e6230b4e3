#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/backend/environment/GameEnvironmentConfig.h"
#include "game/backend/environment/GameEnvironmentMaintenance.h"
#include "game/backend/environment/GameEnvironmentStore.h"
#include "game/backend/remoteconfig/JsonFileVersionControl.h"
#include "game/core/utilities/SharedContext.h"
#include "platform/engine/Component.h"
#include "platform/engine/Event.h"
#include "platform/remoteconfig/IRemoteConfigClient.h"

namespace Korvel::Platform::Http {
class HttpClient;
class HttpPump;
}  // namespace Korvel::Platform::Http

namespace Korvel::Engine {
class Runtime;
}

namespace Korvel::Hushling::FireBaseRemoteConfig {

// The game's one road to the remote-configuration service: it checks the client's dependencies, probes the
// network, fetches and activates the remote values (three retries one second apart, counted on frame time), turns
// the environment record, the maintenance notice and the store links into records, and hands out the two data
// documents through their versioned caches. A boot-scene component kept across scene loads and registered while
// it exists. Main thread only; every answer of the client and of HTTP is handled inside the frame.
//
// The client is the local service stack's (at the services address, or an embedded stack started in-process when
// none is configured) unless the runtime was given a factory (UseClients), which tests use to hand in fakes.
class RemoteConfigController final : public Engine::Component {
public:
    enum class InitStatus { NotInitialized = 0, Initializing = 1, Success = 2, Failure = 3 };
    enum class ConfigStatus { NotFetch = 0, CheckInternet = 1, Fetching = 2, ActivatingConfig = 3, Success = 4,
                              Failure = 5, Pending = 6 };
    using GameConfigCallback = std::function<void(std::shared_ptr<const GameEnvironment::GameEnvironmentConfig>)>;
    using JsonCallback = std::function<void(const std::string&)>;

    struct Clients {
        std::shared_ptr<Platform::RemoteConfig::IRemoteConfigClient> config;
        std::shared_ptr<Platform::RemoteConfig::IInternetProbe> probe;
    };
    // Makes the clients of every controller of `runtime` created from now on; empty: the local stack's.
    static void UseClients(Engine::Runtime& runtime, std::function<Clients()> factory);

    static constexpr std::string_view gameConfigKeyPrefix = "release";

    RemoteConfigController();
    ~RemoteConfigController() override;

    Engine::Event<> OnFirebaseInitializeFailed;
    Engine::Event<> OnFetchConfigStarted;
    Engine::Event<> OnFetchConfigFailAfterRetries;
    Engine::Event<> OnGameConfigGenerated;
    Engine::Event<> OnGetGameDataJsonFailed;
    Engine::Event<> OnGetLocalizationDataJsonFailed;

    InitStatus InitializedStatus() const { return initializedStatus; }
    ConfigStatus LastConfigStatus() const { return lastConfigStatus; }
    // The records of the last generation; none before one (the notice and the record also none after a clear).
    std::shared_ptr<const GameEnvironment::GameEnvironmentConfig> GameEnvironmentConfig() const {
        return gameEnvironmentConfig;
    }
    const GameEnvironment::GameEnvironmentMaintenance* GameEnvironmentMaintenance() const {
        return gameEnvironmentMaintenance.get();
    }
    const GameEnvironment::GameEnvironmentStore* GameEnvironmentStore() const { return gameEnvironmentStore.get(); }
    bool IsGameVersionSupported() const;
    bool IsMaintenance() const;
    int RetryToFetchConfigCountLeft() const { return retryToFetchConfigCountLeft; }

    void FetchConfig();
    void ClearFetchConfig();
    // Keyed by `owner`, which removes it; called at once when a record of a successful fetch exists.
    void AddOnGameConfigGenerateSuccessCallback(const void* owner, GameConfigCallback callback);
    void RemoveOnGameConfigGenerateSuccessCallback(const void* owner);

    void GetGameDataJson(JsonCallback callback);
    void GetLocalizationJson(JsonCallback callback);
    bool IsGameDataVersionCached() const;
    bool IsLocalizationVersionCached() const;
    std::unique_ptr<VersionFileDetailsBase> GetGameDataVersionFileDetails() const;
    std::unique_ptr<VersionFileDetailsBase> GetLocalizationVersionFileDetails() const;

    // The key of the environment record of `appVersion` ("1.2.0" -> "release_game_config_1_2_0").
    std::string EnvironmentKey(std::string_view appVersion) const;

    // "http://127.0.0.1:port" of the local stack's remote configuration for every controller made from now on; ""
    // goes back to the default, the embedded stack. False, with `error`, for any other form or host.
    static bool SetServicesAddress(std::string_view url, std::string& error);
    // The configured address; with none, the embedded stack's, which the first call starts in-process.
    static std::string ServicesAddress();
    // Where an embedded stack keeps its database; empty (the default): in memory. Set before it starts.
    static void SetEmbeddedServicesDataFolder(std::string folder);

    // The HTTP client of the probe and the downloads (headers: the app version).
    Platform::Http::HttpClient* Http() const { return http.get(); }

    // Scene settings.
    std::string gameConfigName = "game_config";
    std::string gameMaintenanceName = "game_maintenance";
    std::string gameStoreName = "game_store";
    std::string gameDataFolderName = "GameData";
    std::string gameDataFileName = "gamedata";
    std::string gameDataCachedVersionPlayerPrefKey = "gamedata-version";
    std::string localizationFolderName = "Localization";
    std::string localizationFileName = "localization";
    std::string localizationCachedVersionPlayerPrefKey = "localization-version";
    int retryToFetchConfigCountLimit = 3;
    float cooldownBetweenRetryInSec = 1.0f;
    // The internet probe's address; empty: the services address + "/probe".
    std::string checkInternetUri;
    void Fields(Engine::FieldVisitor& visitor) override;

protected:
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    void OnProbeAnswered(bool online, unsigned generation);
    void StartFetching();
    void OnFetchCompleted(Platform::RemoteConfig::TaskOutcome outcome, unsigned generation);
    void FailWithStatus(ConfigStatus status);
    void OnActivateAsyncDoneMainThread(unsigned generation);
    void GenerateGameConfigs();
    void LogLastFetchTime();
    void UpdateWatchdog();
    bool IsIdle() const;
    void Clear();
    std::string CheckInternetUri() const;

    Clients clients;
    std::shared_ptr<Platform::Http::HttpClient> http;
    std::unique_ptr<Platform::Http::HttpPump> pump;
    Platform::RemoteConfig::DependencyStatus dependencyStatus = Platform::RemoteConfig::DependencyStatus::UnavailableOther;
    InitStatus initializedStatus = InitStatus::NotInitialized;
    ConfigStatus lastConfigStatus = ConfigStatus::NotFetch;
    std::optional<bool> isGameVersionSupported;
    bool isGameConfigsGenerated = false;
    std::shared_ptr<const GameEnvironment::GameEnvironmentConfig> gameEnvironmentConfig;
    std::unique_ptr<GameEnvironment::GameEnvironmentMaintenance> gameEnvironmentMaintenance;
    std::unique_ptr<GameEnvironment::GameEnvironmentStore> gameEnvironmentStore;
    std::vector<std::pair<const void*, GameConfigCallback>> onGeneratedConfigSuccess;
    std::unique_ptr<JsonFileVersionControl> gameDataJsonVersionControl;
    std::unique_ptr<JsonFileVersionControl> localizationJsonVersionControl;
    int retryToFetchConfigCountLeft = 0;
    std::optional<float> cooldownBeforeRetryInSec;
    // Moves on with every accepted fetch or clear, so a late answer of an earlier one changes nothing.
    unsigned generation = 0;
    // The activation watchdog: waiting for the activation, counting its 0.1 s, or done.
    enum class Watchdog { Waiting, Counting, Done } watchdog = Watchdog::Done;
    float watchdogLeft = 0.1f;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
    ::Korvel::Utilities::SharedContext::Registration registration;
};

}  // namespace Korvel::Hushling::FireBaseRemoteConfig
