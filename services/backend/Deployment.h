#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Korvel::Services::Backend {

// What the deployment starts with.
struct DeploymentOptions {
    // The folder holding the environment template ("local-deployment.json"), the game-data document
    // ("hushling-gamedata.json") and the localization document ("localizations.json"). Empty: the build's data/.
    std::string dataFolder;
    // App versions that get an environment record, and whether each is supported.
    std::map<std::string, bool> appVersions = {{"1.0.0", true}};
    bool maintenance = false;
    std::string maintenanceMessage = "The show is getting ready. Please come back soon.";
    std::string storeIos = "https://apps.apple.com/app/hushling";
    std::string storeAndroid = "https://play.google.com/store/apps/details?id=com.korvel.hushling";
};

// The remote configuration of the local stack: the environment record per app version (pointing at the stack's
// own address), the maintenance notice and the store links, each a JSON text under its key, and the two data
// documents at addresses that carry their version (the SHA-256 of the text served). Changeable while the stack
// runs; every call is thread-safe.
class Deployment {
public:
    // False with `error` when a document is missing or does not read as JSON.
    static std::unique_ptr<Deployment> Load(const DeploymentOptions& options, std::string& error);

    // The address every record names (the stack's HTTP port).
    void SetServiceAddress(std::string host, uint16_t port);
    // The backend and hub address the records name, when it is not the stack's own (a deployment whose backend
    // runs elsewhere); port 0 goes back to the stack's.
    void SetBackendAddress(std::string host, uint16_t port);
    // The room server the records name (a direct connection to that address); port 0: the records name none.
    void SetRoomServerAddress(std::string host, uint16_t port);
    void SetMaintenance(bool on);
    void SetVersionSupported(const std::string& appVersion, bool supported);
    // The next `count` fetches are answered 503 (an outage of the configuration service).
    void FailNextFetches(int count);
    // True (and one failure used up) when this fetch is to fail.
    bool TakeFetchFailure();

    // Key to JSON text, as a fetch delivers them.
    std::map<std::string, std::string> Values() const;
    // The document `kind` ("gamedata" or "localization") when `version` is its version; none otherwise.
    std::optional<std::string> Document(std::string_view kind, std::string_view version) const;
    std::string DocumentVersion(std::string_view kind) const;

    static constexpr const char* kGameDataPath = "/files/gamedata";
    static constexpr const char* kLocalizationPath = "/files/localization";
    static constexpr const char* kProbePath = "/probe";

private:
    Deployment() = default;
    std::string RecordFor(bool supported) const;

    mutable std::mutex mutex;
    DeploymentOptions options;
    std::string environmentTemplate;
    std::string gameData, gameDataVersion;
    std::string localization, localizationVersion;
    std::string host = "127.0.0.1";
    uint16_t port = 0;
    std::string backendHost;
    uint16_t backendPort = 0;
    std::string roomsHost;
    uint16_t roomsPort = 0;
    int failingFetches = 0;
};

}  // namespace Korvel::Services::Backend
