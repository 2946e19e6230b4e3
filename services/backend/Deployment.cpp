/*
 * Reads three JSON documents once in Load and keeps each as compact text, with a SHA-256 version
 * for the game data and the localization. Those texts and versions stay fixed afterwards, while
 * the addresses, flags and failure count can change under one mutex. Values builds each
 * environment record anew from the template, so a changed address or flag shows in the next call.
 * The document links in a record carry the same versions that Document later compares, which ties
 * a record to the exact text it names.
 */
#include "services/backend/Deployment.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include <nlohmann/json.hpp>

#include "services/backend/Secrets.h"

#ifndef HUSHLING_DEPLOYMENT_DEFAULT_DATA
// A relative path, so without a definition from the build the fallback folder depends on the
// process's working directory.
#define HUSHLING_DEPLOYMENT_DEFAULT_DATA "data"
#endif

namespace Korvel::Services::Backend {

namespace {
// A file that cannot be opened leaves `file` failed and gives the first error. An empty file opens
// but does not parse, so it gives the second, as does a top-level array or number. Parsing runs
// with exceptions off and returns a discarded value instead of throwing.
bool ReadJson(const std::string& path, nlohmann::ordered_json& out, std::string& error) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    if (!file) {
        error = "cannot read " + path;
        return false;
    }
    out = nlohmann::ordered_json::parse(text.str(), nullptr, false);
    if (out.is_discarded() || !out.is_object()) {
        error = path + " is no JSON object";
        return false;
    }
    return true;
}

// The text exactly as the backend's answer writes it, so the version names the bytes served.
std::string Compact(const nlohmann::ordered_json& json) {
    // Indent -1 writes no line breaks or padding, and `replace` puts U+FFFD in place of invalid
    // UTF-8, where the default handler would throw.
    return json.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

// "1.0.0" becomes "1_0_0", so its record is found under "release_game_config_1_0_0".
std::string KeyVersion(const std::string& appVersion) {
    std::string key = appVersion;
    for (char& c : key)
        if (c == '.')
            c = '_';
    return key;
}
}  // namespace

std::unique_ptr<Deployment> Deployment::Load(const DeploymentOptions& options, std::string& error) {
    // Each document from the named folder (or $HUSHLING_DATA) when it is there, else from the build's data/.
    const char* configured = std::getenv("HUSHLING_DATA");
    const std::string folder = !options.dataFolder.empty()                    ? options.dataFolder
                               : configured != nullptr && *configured != '\0' ? std::string(configured)
                                                                              : HUSHLING_DEPLOYMENT_DEFAULT_DATA;
    // Chosen file by file: a folder that holds only localizations.json supplies that one, and the
    // other two come from the default folder. The error_code overload turns a failed lookup into
    // "not there" instead of an exception.
    auto path = [&folder](const char* file) {
        std::error_code ec;
        const std::string preferred = folder + "/" + file;
        return std::filesystem::exists(preferred, ec) ? preferred
                                                      : std::string(HUSHLING_DEPLOYMENT_DEFAULT_DATA) + "/" + file;
    };
    nlohmann::ordered_json environment, gameData, localization;
    if (!ReadJson(path("local-deployment.json"), environment, error) ||
        !ReadJson(path("hushling-gamedata.json"), gameData, error) ||
        !ReadJson(path("localizations.json"), localization, error))
        return nullptr;
    // The constructor is private, so std::make_unique could not reach it.
    std::unique_ptr<Deployment> deployment(new Deployment);
    deployment->options = options;
    deployment->environmentTemplate = Compact(environment);
    deployment->gameData = Compact(gameData);
    // Hashed after compacting, so changing only the whitespace of the file keeps the version,
    // while reordering its keys changes it.
    deployment->gameDataVersion = Secrets::Sha256Hex(deployment->gameData);
    deployment->localization = Compact(localization);
    deployment->localizationVersion = Secrets::Sha256Hex(deployment->localization);
    return deployment;
}

void Deployment::SetServiceAddress(std::string newHost, uint16_t newPort) {
    std::lock_guard lock(mutex);
    host = std::move(newHost);
    port = newPort;
}

void Deployment::SetBackendAddress(std::string newHost, uint16_t newPort) {
    std::lock_guard lock(mutex);
    backendHost = std::move(newHost);
    backendPort = newPort;
}

void Deployment::SetRoomServerAddress(std::string newHost, uint16_t newPort) {
    std::lock_guard lock(mutex);
    roomsHost = std::move(newHost);
    roomsPort = newPort;
}

void Deployment::SetMaintenance(bool on) {
    std::lock_guard lock(mutex);
    options.maintenance = on;
}

void Deployment::SetVersionSupported(const std::string& appVersion, bool supported) {
    std::lock_guard lock(mutex);
    // A version not yet listed is added, and gets a record of its own from then on.
    options.appVersions[appVersion] = supported;
}

// The caller holds `mutex`, as Values does; locking it here again would deadlock, since std::mutex
// is not recursive.
std::string Deployment::RecordFor(bool supported) const {
    auto record = nlohmann::ordered_json::parse(environmentTemplate);
    const std::string base = "http://" + host + ":" + std::to_string(port);
    record["is_version_supported"] = supported;
    record["is_ssl"] = false;
    // The port alone decides for both values: with backendPort 0 a stored backendHost is ignored,
    // so host and port never come from different servers.
    const std::string apiHost = backendPort != 0 ? backendHost : host;
    const std::string apiPort = std::to_string(backendPort != 0 ? backendPort : port);
    record["api"] = apiHost;
    record["api_port"] = apiPort;
    record["signalr"] = apiHost;
    record["signalr_port"] = apiPort;
    record["game_data_version"] = gameDataVersion;
    record["game_data_url"] = base + kGameDataPath + "?v=" + gameDataVersion;
    record["localization_version"] = localizationVersion;
    record["localization_url"] = base + kLocalizationPath + "?v=" + localizationVersion;
    record["log_channel"] = "staging,development";
    // With port 0 both keys keep whatever the template holds. The port is written as a number
    // here, unlike the text of "api_port".
    if (roomsPort != 0) {
        record["photon_environment_server"] = roomsHost;
        record["photon_environment_port"] = roomsPort;
    }
    return Compact(record);
}

void Deployment::FailNextFetches(int count) {
    std::lock_guard lock(mutex);
    // Replaces what is left of an earlier count instead of adding to it.
    failingFetches = count;
}

// Test and decrement share one lock, so two fetches at once cannot use up the same failure. After
// FailNextFetches(2), two calls return true and the third false.
bool Deployment::TakeFetchFailure() {
    std::lock_guard lock(mutex);
    if (failingFetches <= 0)
        return false;
    --failingFetches;
    return true;
}

std::map<std::string, std::string> Deployment::Values() const {
    // Held for the whole build, so all records and notices show the same state.
    std::lock_guard lock(mutex);
    std::map<std::string, std::string> values;
    for (const auto& [version, supported] : options.appVersions)
        values["release_game_config_" + KeyVersion(version)] = RecordFor(supported);
    nlohmann::ordered_json maintenance;
    maintenance["is_maintenance"] = options.maintenance;
    maintenance["titles"] = {{"en", "Maintenance"}};
    maintenance["messages"] = {{"en", options.maintenanceMessage}};
    values["release_game_maintenance"] = Compact(maintenance);
    nlohmann::ordered_json store;
    store["store_ios"] = options.storeIos;
    store["store_android"] = options.storeAndroid;
    values["release_game_store"] = Compact(store);
    return values;
}

std::optional<std::string> Deployment::Document(std::string_view kind, std::string_view version) const {
    std::lock_guard lock(mutex);
    if (kind == "gamedata" && version == gameDataVersion)
        return gameData;
    if (kind == "localization" && version == localizationVersion)
        return localization;
    return std::nullopt;
}

std::string Deployment::DocumentVersion(std::string_view kind) const {
    std::lock_guard lock(mutex);
    // Any kind other than "gamedata" gets the localization version.
    return kind == "gamedata" ? gameDataVersion : localizationVersion;
}

}  // namespace Korvel::Services::Backend
