#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "game/backend/environment/GameEnvironmentConfig.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Routine.h"

namespace Korvel::Hushling::FireBaseRemoteConfig {

class RemoteConfigController;

// Which document a cache holds: its version preference, folder and file under the persistent data folder, and
// where the environment record names its version and address.
class VersionFileDetailsBase {
public:
    VersionFileDetailsBase(std::string versionKey, std::string folder, std::string file)
        : VersionPlayerPrefKey(std::move(versionKey)), FolderName(std::move(folder)), FileName(std::move(file)) {}
    virtual ~VersionFileDetailsBase() = default;
    std::string VersionPlayerPrefKey;
    std::string FolderName;
    std::string FileName;
    virtual std::string GetJsonDataVersion(const GameEnvironment::GameEnvironmentConfig& config) const = 0;
    virtual std::string GetJsonDataUrl(const GameEnvironment::GameEnvironmentConfig& config) const = 0;
};

class GameDataVersionFileDetails final : public VersionFileDetailsBase {
public:
    using VersionFileDetailsBase::VersionFileDetailsBase;
    std::string GetJsonDataVersion(const GameEnvironment::GameEnvironmentConfig& c) const override {
        return c.GameDataVersion.value_or("");
    }
    std::string GetJsonDataUrl(const GameEnvironment::GameEnvironmentConfig& c) const override {
        return c.GameDataUrl.value_or("");
    }
};

class LocalizationVersionFileDetails final : public VersionFileDetailsBase {
public:
    using VersionFileDetailsBase::VersionFileDetailsBase;
    std::string GetJsonDataVersion(const GameEnvironment::GameEnvironmentConfig& c) const override {
        return c.LocalizationVersion;
    }
    std::string GetJsonDataUrl(const GameEnvironment::GameEnvironmentConfig& c) const override {
        return c.LocalizationUrl;
    }
};

// One data document kept as a file, with its version in the preference store: answered from the file when the
// file holds the configured version, else downloaded, saved and its version recorded. The file is written to a
// temporary and renamed, and the version preference is written only after that succeeded, so a preference always
// names a complete file of that version. A download that is not JSON is answered null and never saved. One
// request at a time; the routine runs on the registered RemoteConfigController and ends with it.
class JsonFileVersionControl {
public:
    explicit JsonFileVersionControl(std::unique_ptr<VersionFileDetailsBase> details);
    ~JsonFileVersionControl();
    JsonFileVersionControl(const JsonFileVersionControl&) = delete;
    JsonFileVersionControl& operator=(const JsonFileVersionControl&) = delete;

    // Answers once with the text, or "" for none (null).
    void GetJsonFile(std::function<void(const std::string&)> onJsonLoadedCallback);
    bool IsCachedJsonFileForVersionExists(const VersionFileDetailsBase& details) const;
    bool IsCachedJsonFileExists() const;
    bool IsRunning() const { return static_cast<bool>(getJsonFileRoutine) || running; }
    void Dispose();

    const std::string& JsonFilePath() const { return jsonFilePath; }

private:
    Engine::Routine Run(std::function<void(const std::string&)> answer);
    std::optional<std::string> TryLoadJsonDataFromFilePath() const;
    bool TrySaveJsonDataAtFilePath(const std::string& text) const;
    bool CacheHolds(const std::string& version) const;

    std::unique_ptr<VersionFileDetailsBase> fileDetails;
    std::string jsonFolderPath;
    std::string jsonFilePath;
    Engine::RoutineHandle getJsonFileRoutine;
    Engine::Ref<RemoteConfigController> host;
    bool running = false;
    unsigned runNumber = 0;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};

}  // namespace Korvel::Hushling::FireBaseRemoteConfig
