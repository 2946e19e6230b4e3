/*
 * Answers a request for one JSON document from a cached file when that file holds the configured
 * version, and otherwise downloads, checks, saves and records it. GetJsonFile starts the coroutine
 * Run on the registered RemoteConfigController; Run waits for that controller's config, then takes
 * the cache path or the web path, and both end in the same callback. The running flag and the
 * routine handle keep requests from overlapping. An empty string stands for no document, so
 * callers must test for it.
 */
#include "game/backend/remoteconfig/JsonFileVersionControl.h"

#include <nlohmann/json.hpp>

#include "game/backend/environment/ApplicationVersion.h"
#include "game/backend/remoteconfig/RemoteConfigController.h"
#include "game/core/settings/PlayerPrefs.h"
#include "game/core/utilities/DebugLogHelper.h"
#include "game/core/utilities/LogChannel.h"
#include "game/core/utilities/SharedContext.h"
#include "platform/http/HttpClient.h"
#include "platform/storage/DataFolders.h"

namespace Korvel::Hushling::FireBaseRemoteConfig {

using ::Korvel::Utilities::SharedContext;
using Utilities::DebugLogHelper;
using Utilities::LogChannel;

namespace {
void DebugLog(const std::string& line) {
    DebugLogHelper::Log(line, LogChannel::StagingAndDevelopment);
}
void DebugLogWarning(const std::string& line) {
    DebugLogHelper::LogWarning(line, LogChannel::StagingAndDevelopment);
}
void DebugLogError(const std::string& line) {
    DebugLogHelper::LogError(line, LogChannel::StagingAndDevelopment);
}

// Joins with a slash: "data" and "game.json" give "data/game.json". Loading and saving below still
// reject an empty folder.
std::string Relative(const std::string& folder, const std::string& file) {
    return folder.empty() ? file : folder + "/" + file;
}

// Clears the running flag whenever the routine ends (answered, or stopped with its host), unless a later request
// already runs.
struct RunningGuard {
    // Tested before the pointers below are used: they point into the JsonFileVersionControl, and
    // an expired owner means it was disposed or destroyed.
    std::weak_ptr<bool> owner;
    bool* flag;
    Engine::RoutineHandle* handle;
    unsigned* current;
    // The number this run took at its start. If the callback of run 1 asks again and run 2 has
    // begun, current holds 2, so the end of run 1 leaves the flag and handle to run 2.
    unsigned mine;
    ~RunningGuard() {
        if (!owner.expired() && *current == mine) {
            *flag = false;
            *handle = {};
        }
    }
};

struct Download {
    bool done = false;
    bool success = false;
    std::string text;
};
}  // namespace

// Null details are accepted: both paths stay empty, and the cache checks, load, save and Run then
// answer with nothing found instead of reading fileDetails.
JsonFileVersionControl::JsonFileVersionControl(std::unique_ptr<VersionFileDetailsBase> details)
    : fileDetails(std::move(details)) {
    if (fileDetails) {
        jsonFolderPath = fileDetails->FolderName;
        jsonFilePath = Relative(fileDetails->FolderName, fileDetails->FileName);
    }
}

JsonFileVersionControl::~JsonFileVersionControl() {
    Dispose();
}

// Stops the routine through host, the controller it was started on; if that is gone there is
// nothing to stop. No answer is sent to the waiting callback.
void JsonFileVersionControl::Dispose() {
    if (auto* running = host.Get(); running != nullptr && getJsonFileRoutine)
        running->StopCoroutine(getJsonFileRoutine);
    getJsonFileRoutine = {};
    // This is the member; the pointer of the same name above exists inside the if statement alone.
    running = false;
    *alive = false;
    // Replacing the pointer expires the weak copy in an older RunningGuard, so its late
    // destruction cannot clear the state of a newer run. The fresh value keeps the object usable
    // after Dispose.
    alive = std::make_shared<bool>(true);
}

bool JsonFileVersionControl::IsCachedJsonFileExists() const {
    if (jsonFilePath.empty())
        return false;
    auto path = Platform::Storage::DataFolders().PersistentPath(jsonFilePath);
    // The error_code overload does not throw, so a failed lookup counts as not cached.
    std::error_code ec;
    return path && std::filesystem::is_regular_file(*path, ec);
}

// Both halves are needed: the preference may outlive a deleted file, and the file does not tell
// its version. With "7" recorded and the file present, "7" gives true and "8" gives false.
bool JsonFileVersionControl::CacheHolds(const std::string& version) const {
    if (!fileDetails || !Settings::PlayerPrefs::HasKey(fileDetails->VersionPlayerPrefKey))
        return false;
    return IsCachedJsonFileExists() && Settings::PlayerPrefs::GetString(fileDetails->VersionPlayerPrefKey) == version;
}

// The details passed in supply the version lookup alone; the preference key and the file come from
// this object's own details, so both must describe the same document.
bool JsonFileVersionControl::IsCachedJsonFileForVersionExists(const VersionFileDetailsBase& details) const {
    auto* remote = SharedContext::Get<RemoteConfigController>();
    if (remote == nullptr) {
        DebugLogError("JsonFileVersionControl: remoteConfigController cannot be null.");
        return false;
    }
    auto config = remote->GameEnvironmentConfig();
    if (!config) {
        DebugLogError(
            "JsonFileVersionControl: remoteConfigController.GameEnvironmentConfig is still null. Fail to "
            "IsCachedJsonFileForVersionExists().");
        return false;
    }
    return CacheHolds(details.GetJsonDataVersion(*config));
}

std::optional<std::string> JsonFileVersionControl::TryLoadJsonDataFromFilePath() const {
    if (jsonFolderPath.empty()) {
        DebugLogError("JsonFileVersionControl: jsonFolderPath cannot be null or empty.");
        return std::nullopt;
    }
    if (jsonFilePath.empty()) {
        DebugLogError("JsonFileVersionControl: jsonFilePath cannot be null or empty.");
        return std::nullopt;
    }
    Platform::Storage::DataFolders folders(
        Platform::Storage::DataFolders::DefaultPersistentRoot(), Platform::Storage::DataFolders::DefaultResourceRoot(),
        [](std::string_view problem) {
            DebugLogError("JsonFileVersionControl: fail to TryLoadJsonDataFromFilePath(), exception: " +
                          std::string(problem));
        });
    return folders.LoadText(jsonFilePath);
}

bool JsonFileVersionControl::TrySaveJsonDataAtFilePath(const std::string& text) const {
    if (text.empty()) {
        DebugLogError("JsonFileVersionControl: jasonDataString is null or empty during TrySaveJsonDataAtFilePath().");
        return false;
    }
    if (jsonFolderPath.empty()) {
        DebugLogError("JsonFileVersionControl: jsonFolderPath cannot be null or empty.");
        return false;
    }
    if (jsonFilePath.empty() || !fileDetails) {
        DebugLogError("JsonFileVersionControl: jsonFilePath cannot be null or empty.");
        return false;
    }
    Platform::Storage::DataFolders folders(
        Platform::Storage::DataFolders::DefaultPersistentRoot(), Platform::Storage::DataFolders::DefaultResourceRoot(),
        [](std::string_view problem) {
            DebugLogError("JsonFileVersionControl: fail to TrySaveJsonDataAtFilePath(), exception: " +
                          std::string(problem));
        });
    return folders.SaveText(fileDetails->FolderName, fileDetails->FileName, text);
}

// The callback may run before this method returns: a refused request is answered at once with an
// empty string, while the request already running keeps its own callback.
void JsonFileVersionControl::GetJsonFile(std::function<void(const std::string&)> onJsonLoadedCallback) {
    if (IsRunning()) {
        DebugLogError(
            "JsonFileVersionControl: getJsonFileRoutine is still running! Cannot call GetJsonFile() again during "
            "this time.");
        if (onJsonLoadedCallback)
            onJsonLoadedCallback(std::string{});
        return;
    }
    auto* remote = SharedContext::Get<RemoteConfigController>();
    if (remote == nullptr) {
        DebugLogError("JsonFileVersionControl: remoteConfigController cannot be null.");
        if (onJsonLoadedCallback)
            onJsonLoadedCallback(std::string{});
        return;
    }
    host.Reset(remote);
    running = true;
    getJsonFileRoutine = remote->StartCoroutine(Run(std::move(onJsonLoadedCallback)));
}

Engine::Routine JsonFileVersionControl::Run(std::function<void(const std::string&)> answer) {
    // Lives in the coroutine frame, so its destructor also runs when a stop destroys the frame.
    // Raising the number here makes this the current run.
    RunningGuard guard{alive, &running, &getJsonFileRoutine, &runNumber, ++runNumber};
    DebugLog("JsonFileVersionControl: start waiting for remoteConfigController.LastConfigStatus to be success.");
    // The controller is looked up again on each check, since it may be missing or replaced while
    // waiting. There is no timeout: after a failed fetch the routine waits for a later success.
    Engine::WaitUntil configured{[] {
        auto* remote = SharedContext::Get<RemoteConfigController>();
        return remote != nullptr && remote->LastConfigStatus() == RemoteConfigController::ConfigStatus::Success;
    }};
    co_await configured;
    auto* remote = SharedContext::Get<RemoteConfigController>();
    // Answers after the guard has let go, so the caller may ask again from inside its callback.
    auto finish = [this, &answer](const std::string& text) {
        // State is cleared and the callback moved out before the call, so a GetJsonFile made
        // inside it passes the IsRunning test.
        running = false;
        getJsonFileRoutine = {};
        auto callback = std::move(answer);
        answer = nullptr;
        if (callback)
            callback(text);
    };
    if (remote == nullptr) {
        finish({});
        co_return;
    }
    // The notice is tested first because IsMaintenance logs an error when there is no maintenance
    // record. During maintenance even a cached document is withheld.
    if (const auto* notice = remote->GameEnvironmentMaintenance(); notice != nullptr && remote->IsMaintenance()) {
        DebugLogWarning(
            "JsonFileVersionControl: server is under maintenance. JsonFileVersionControl will abort initializing "
            "operations");
        finish({});
        co_return;
    }
    auto config = remote->GameEnvironmentConfig();
    // A Success status does not promise a record: the controller also reports it when no readable
    // entry matches this app version, and config is then null.
    if (!config || !fileDetails) {
        finish({});
        co_return;
    }
    // Both are copied before the download wait, so the file is recorded under the version it was
    // requested for even if the config is replaced meanwhile.
    const std::string version = fileDetails->GetJsonDataVersion(*config);
    const std::string url = fileDetails->GetJsonDataUrl(*config);
    if (CacheHolds(version)) {
        if (auto text = TryLoadJsonDataFromFilePath()) {
            finish(*text);
            co_return;
        }
        DebugLogError(
            "JsonFileVersionControl: fail to load jason game data; continue to load the new json data from web "
            "instead.");
    }

    // Owned jointly by the frame and the HTTP callback: if the routine is stopped first, a late
    // answer still writes to live memory and touches nothing of this object.
    auto download = std::make_shared<Download>();
    if (remote->Http() == nullptr || url.empty()) {
        DebugLogError("JsonFileVersionControl: fail to start sending a web request using url: " + url +
                      ". Exception: no address");
        // Marked done without success, so the wait below ends and the common failure path answers
        // the caller.
        download->done = true;
    } else {
        Platform::Http::HttpRequest request;
        request.method = Platform::Http::HttpMethod::Get;
        request.url = url;
        request.headers.push_back({"client_version", GameEnvironment::ApplicationVersion::Get()});
        remote->Http()->Send(std::move(request), [download](const Platform::Http::HttpResponse& response) {
            download->done = true;
            if (!response.HasAnswer())
                return;
            if (!response.IsSuccess()) {
                DebugLogError("JsonFileVersionControl: RequestJsonDataFromWeb() response.IsSuccess is false!");
                return;
            }
            // An empty body counts as a failure, because an empty answer already means no
            // document.
            if (response.body.empty())
                return;
            download->success = true;
            download->text = response.body;
        });
    }
    DebugLog(
        "JsonFileVersionControl: start waiting for isJsonDataWebRequestResultSuccess to have a sucess or fail value. "
        "WebUrl: " +
        url);
    // A named wait: GCC 12 may destroy a temporary with owning captures twice inside a co_await expression.
    Engine::WaitUntil downloaded{[download] { return download->done; }};
    co_await downloaded;
    // A download that is not JSON would be cached under a version it does not hold: it is refused like a failure.
    if (download->success && nlohmann::json::parse(download->text, nullptr, false).is_discarded()) {
        DebugLogError("JsonFileVersionControl: the downloaded document is not valid JSON; it is not cached.");
        download->success = false;
    }
    DebugLog(std::string("JsonFileVersionControl: isJsonDataWebRequestResultSuccess already has value: ") +
             (download->success ? "True" : "False") + ", WebUrl: " + url);
    if (!download->success) {
        DebugLogError("JsonFileVersionControl: fail to do a web request for a specified json data version: " + version +
                      " with url: " + url);
        finish({});
        co_return;
    }
    // A failed save does not fail the request: the text is still answered, and the recorded
    // version is left unchanged.
    const bool saved = TrySaveJsonDataAtFilePath(download->text);
    DebugLog("JsonFileVersionControl: finished TrySaveJsonDataAtFilePath(" + jsonFilePath + ").");
    if (saved)
        Settings::PlayerPrefs::SetString(fileDetails->VersionPlayerPrefKey, version);
    finish(download->text);
}

}  // namespace Korvel::Hushling::FireBaseRemoteConfig
