/*
 * Brings the remote configuration into the game and hands out the JSON documents it points to.
 * Awake builds the HTTP and config clients, Start checks their dependencies, and FetchConfig then
 * runs a chain of callbacks: internet probe, fetch, activation, and GenerateGameConfigs, which
 * parses the records and tells the listeners. lastConfigStatus says which step is current, and a
 * generation number lets late answers from an abandoned chain be ignored. Update drives the
 * retries and a one-time watchdog over activation. The services address is process-wide, and an
 * embedded stack is started when none is set.
 */
#include "game/backend/remoteconfig/RemoteConfigController.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "game/backend/environment/ApplicationVersion.h"
#include "game/core/utilities/DebugLogHelper.h"
#include "game/core/utilities/LogChannel.h"
#include "game/core/utilities/SharedContext.h"
#include "game/core/utilities/TypeName.h"
#include "game/core/utilities/json/JsonCodec.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/FieldVisitor.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/Time.h"
#include "platform/http/HttpClient.h"
#include "platform/http/HttpPump.h"
#include "platform/remoteconfig/LocalRemoteConfigClient.h"
#include "services/stack/ServiceStack.h"

HUSHLING_REGISTER_COMPONENT(Korvel::Hushling::FireBaseRemoteConfig::RemoteConfigController,
                            "Korvel.Hushling.FireBaseRemoteConfig.RemoteConfigController")

namespace Korvel::Hushling::FireBaseRemoteConfig {

using ::Korvel::Utilities::SharedContext;
using Utilities::DebugLogHelper;
using Utilities::LogChannel;
namespace RC = Platform::RemoteConfig;

namespace {
void DebugLog(const std::string& line) {
    DebugLogHelper::Log(line, LogChannel::StagingAndDevelopment);
}
void DebugLogError(const std::string& line) {
    DebugLogHelper::LogError(line, LogChannel::StagingAndDevelopment);
}

// A function-local static is built on first use, so it is ready even if another file's static
// initialisation calls in. Empty means that no address is configured and the embedded stack serves
// instead.
std::string& CurrentServicesAddress() {
    static std::string address;
    return address;
}

// Read once, when the embedded stack is created; a folder set after that does not move a running
// stack.
std::string& EmbeddedDataFolder() {
    static std::string folder;
    return folder;
}

// The embedded default: with no services address configured, the process starts the local service stack itself
// (once, on 127.0.0.1 with free ports; its data in memory unless the program named a folder) and every runtime
// uses it.
std::mutex& EmbeddedStackMutex() {
    static std::mutex mutex;
    return mutex;
}
std::unique_ptr<Services::Stack::ServiceStack>& EmbeddedStack() {
    static std::unique_ptr<Services::Stack::ServiceStack> stack;
    return stack;
}
// Stops the embedded stack while the libraries its threads use (OpenSSL's per-thread state among them) are still
// set up: exit handlers run in reverse order, so this one, registered after the stack started, runs first.
void StopEmbeddedStack() {
    std::lock_guard lock(EmbeddedStackMutex());
    EmbeddedStack().reset();
}

// Starts the stack on the first call and returns its address on later ones. The lock covers the
// whole start, so two threads asking together get one stack, and the second waits until the first
// is finished.
std::string EmbeddedServicesAddress() {
    std::lock_guard lock(EmbeddedStackMutex());
    auto& stack = EmbeddedStack();
    if (!stack) {
        Services::Stack::ServiceStackSettings settings;
        settings.dataFolder = EmbeddedDataFolder();
        settings.logger = [](Services::Stack::StackLogLevel level, std::string_view line) {
            // The precision argument is needed because a string_view need not end in a null
            // character. Info lines are dropped.
            if (level != Services::Stack::StackLogLevel::Info)
                std::fprintf(stderr, "[services] %.*s\n", static_cast<int>(line.size()), line.data());
        };
        // Held locally until Start succeeds, so the shared slot stays empty after a failure and
        // the next call tries again.
        auto started = std::make_unique<Services::Stack::ServiceStack>(settings);
        std::string error;
        if (!started->Start(&error)) {
            DebugLogError("RemoteConfigController: the embedded service stack could not start: " + error);
            // Port 0 cannot be connected to, so callers still get a well-formed address and their
            // requests fail in the ordinary way.
            return "http://127.0.0.1:0";
        }
        stack = std::move(started);
        // The mutex and the stack pointer are function statics already built by this point, so
        // they are destroyed after this handler has run and it can still use both.
        std::atexit(StopEmbeddedStack);
        // Other clients on this machine join with --services and this address.
        std::printf("services %s\n", stack->Addresses().backendBaseUrl.c_str());
        // Redirected output is usually block buffered, so without the flush a program reading this
        // line through a pipe could wait for it a long time.
        std::fflush(stdout);
    }
    return stack->Addresses().backendBaseUrl;
}

// Kept as an extension of the runtime, so a factory applies to the one runtime it was given to and
// not to the process.
struct ClientFactorySlot {
    std::function<RemoteConfigController::Clients()> factory;
};

// Reads one record; a text that does not read leaves none, with the error line.
template <class T>
std::unique_ptr<T> TryDeserializeObject(const std::string& text, const char* typeName) {
    auto record = std::make_unique<T>();
    std::string error;
    // This parse checks the shape without throwing; TryRead then reads the text again into the
    // record. A text such as [] or 3 is valid JSON but is refused here, since a record needs named
    // members.
    auto json = nlohmann::json::parse(text, nullptr, false);
    if (json.is_discarded() || !json.is_object()) {
        error = "the text is not a JSON object";
    } else if (Json::GameDataJson::TryRead(std::string_view(text), *record, error)) {
        return record;
    }
    DebugLogError(std::string("RemoteConfigController: fail to TryDeserializeObject of type: ") + typeName +
                  " Exception: " + error + "using jsonString: " + text);
    return nullptr;
}
}  // namespace

RemoteConfigController::RemoteConfigController() = default;
RemoteConfigController::~RemoteConfigController() = default;

// Must be called before the controller's Awake, which reads the slot once. The factory may leave a
// client null to get the default for it.
void RemoteConfigController::UseClients(Engine::Runtime& runtime, std::function<Clients()> factory) {
    runtime.Extension<ClientFactorySlot>().factory = std::move(factory);
}

// Checks scheme, host and port in turn and stores the address after the last check, so a false
// return leaves the previous one in force and puts the reason in error. Controllers already awake
// keep the address their config client was built with.
bool RemoteConfigController::SetServicesAddress(std::string_view url, std::string& error) {
    // Clearing the address returns the process to the embedded stack.
    if (url.empty()) {
        CurrentServicesAddress().clear();
        return true;
    }
    // The stack binds to the loopback address only and speaks plain HTTP: any other host would send the player's
    // token and the private-room password in clear to another machine.
    std::string_view rest = url;
    const std::string scheme = "http://";
    if (rest.rfind(scheme, 0) != 0) {
        error = "the services address must start with http:// (the local stack speaks plain HTTP)";
        return false;
    }
    rest.remove_prefix(scheme.size());
    // One trailing slash is tolerated. A second slash or a path stays in the port text and is
    // refused by the digit check below.
    if (!rest.empty() && rest.back() == '/')
        rest.remove_suffix(1);
    const size_t colon = rest.rfind(':');
    // The last colon splits host from port. The three tests refuse a missing colon, an empty host
    // and an empty port, so both parts hold at least one character below.
    if (colon == std::string_view::npos || colon == 0 || colon + 1 == rest.size()) {
        error = "the services address needs a host and a port, as in http://127.0.0.1:44345";
        return false;
    }
    const std::string_view host = rest.substr(0, colon), port = rest.substr(colon + 1);
    if (host != "127.0.0.1") {
        error = "the services address's host must be 127.0.0.1: the local stack serves this machine only";
        return false;
    }
    int number = 0;
    for (char c : port) {
        // The length test sits inside the loop so that it acts before the sum can overflow: five
        // digits reach at most 99999, which fits an int and is then refused by the range check.
        if (c < '0' || c > '9' || port.size() > 5) {
            error = "the services address's port must be a number from 1 to 65535";
            return false;
        }
        number = number * 10 + (c - '0');
    }
    if (number < 1 || number > 65535) {
        error = "the services address's port must be a number from 1 to 65535";
        return false;
    }
    CurrentServicesAddress() = scheme + std::string(host) + ":" + std::string(port);
    return true;
}

void RemoteConfigController::SetEmbeddedServicesDataFolder(std::string folder) {
    EmbeddedDataFolder() = std::move(folder);
}

// May start the embedded stack, so the first call can be slow and has side effects. An address set
// by SetServicesAddress takes precedence.
std::string RemoteConfigController::ServicesAddress() {
    return CurrentServicesAddress().empty() ? EmbeddedServicesAddress() : CurrentServicesAddress();
}

// Without a configured address the probe goes to the services themselves, so "online" then means
// that they answer and not that the wider internet does.
std::string RemoteConfigController::CheckInternetUri() const {
    return checkInternetUri.empty() ? ServicesAddress() + "/probe" : checkInternetUri;
}

// Builds the name of the config entry for one app version. Dots become underscores, so "1.4.2"
// ends the key as "_1_4_2"; an entry published under the dotted form would not be found.
std::string RemoteConfigController::EnvironmentKey(std::string_view appVersion) const {
    std::string version(appVersion);
    for (char& c : version)
        if (c == '.')
            c = '_';
    return std::string(gameConfigKeyPrefix) + "_" + gameConfigName + "_" + version;
}

// The strings are the names handed to the visitor, independent of the member names. The retry
// limit is copied by Clear and the cooldown by FailWithStatus, so a change reaches the next such
// call and not a count already running.
void RemoteConfigController::Fields(Engine::FieldVisitor& v) {
    v("gameConfigName", gameConfigName);
    v("gameMaintenanceName", gameMaintenanceName);
    v("gameStoreName", gameStoreName);
    v("gameDataFolderName", gameDataFolderName);
    v("gameDataFileName", gameDataFileName);
    v("gameDataCachedVersionPlayerPrefKey", gameDataCachedVersionPlayerPrefKey);
    v("localizationFolderName", localizationFolderName);
    v("localizationFileName", localizationFileName);
    v("localizationCachedVersionPlayerPrefKey", localizationCachedVersionPlayerPrefKey);
    v("retryToFetchConfigCountLimit", retryToFetchConfigCountLimit);
    v("cooldownBetweenRetryInSec", cooldownBetweenRetryInSec);
    v("checkInternetUri", checkInternetUri);
}

// The order matters: the pump and the default clients need http, and the version controls need the
// field values, which must therefore be set by now. Registration makes this object the one that
// JsonFileVersionControl finds in SharedContext.
void RemoteConfigController::Awake() {
    Engine::Object::DontDestroyOnLoad(gameObject());
    registration = SharedContext::Register<RemoteConfigController>(this);
    http = std::make_shared<Platform::Http::HttpClient>(
        Platform::Http::MakeRuntimeHttpLogger(GetRuntime()->Logs()));
    pump = std::make_unique<Platform::Http::HttpPump>(*GetRuntime(), *http);
    auto& slot = GetRuntime()->Extension<ClientFactorySlot>();
    // Clients from the factory win, and the gaps are filled one by one below. A supplied config
    // client also avoids the ServicesAddress call here, which could start the embedded stack.
    if (slot.factory)
        clients = slot.factory();
    if (!clients.config)
        clients.config = std::make_shared<RC::LocalRemoteConfigClient>(
            http, ServicesAddress(),
            std::vector<std::pair<std::string, std::string>>{
                {"client_version", GameEnvironment::ApplicationVersion::Get()}});
    if (!clients.probe)
        clients.probe = std::make_shared<RC::HttpInternetProbe>(http);
    gameDataJsonVersionControl = std::make_unique<JsonFileVersionControl>(GetGameDataVersionFileDetails());
    localizationJsonVersionControl = std::make_unique<JsonFileVersionControl>(GetLocalizationVersionFileDetails());
    initializedStatus = InitStatus::Initializing;
}

// FetchConfig is refused until this check has answered Available. The weak pointer is tested first
// because the answer may come when the controller no longer exists.
void RemoteConfigController::Start() {
    std::weak_ptr<bool> guard = alive;
    clients.config->CheckAndFixDependencies([this, guard](RC::DependencyStatus status) {
        if (guard.expired())
            return;
        if (status == RC::DependencyStatus::Available) {
            initializedStatus = InitStatus::Success;
            DebugLog("RemoteConfigController: Remote Data is initialized and ready!");
            return;
        }
        dependencyStatus = status;
        initializedStatus = InitStatus::Failure;
        DebugLogError("RemoteConfigController: Could not resolve all remote configuration dependencies: " +
                      std::string(RC::Name(status)));
        OnFirebaseInitializeFailed.Invoke();
    });
    // Arms the watchdog; it starts counting once activation is reached, not from here.
    watchdog = Watchdog::Waiting;
}

// The version controls are disposed first, as their routines run on this component. The pump goes
// next, because it was built on references to the runtime and to http.
void RemoteConfigController::OnDestroy() {
    *alive = false;
    initializedStatus = InitStatus::NotInitialized;
    if (gameDataJsonVersionControl)
        gameDataJsonVersionControl->Dispose();
    if (localizationJsonVersionControl)
        localizationJsonVersionControl->Dispose();
    pump.reset();
    clients = {};
    registration.Release();
}

// NotFetch also covers the time when a probe is still out. A second FetchConfig then passes, and
// its Clear makes the first probe's answer stale. Failure counts as idle even with retries left,
// so a new FetchConfig replaces them with a full count.
bool RemoteConfigController::IsIdle() const {
    return lastConfigStatus == ConfigStatus::NotFetch || lastConfigStatus == ConfigStatus::Success ||
           lastConfigStatus == ConfigStatus::Failure || lastConfigStatus == ConfigStatus::Pending;
}

// False covers both an unsupported version and a value not known yet; the error line tells the
// second case apart.
bool RemoteConfigController::IsGameVersionSupported() const {
    if (!isGameVersionSupported) {
        DebugLogError(
            "RemoteConfigController: IsGameVersionSupported still does not have a value. You need to wait until "
            "LastConfigStatus is success first.");
        return false;
    }
    return *isGameVersionSupported;
}

bool RemoteConfigController::IsMaintenance() const {
    if (!gameEnvironmentMaintenance) {
        DebugLogError(
            "RemoteConfigController: gameEnvironmentMaintenance is null. IsMaintenance will not be reported properly.");
        return false;
    }
    return gameEnvironmentMaintenance->IsMaintenance;
}

void RemoteConfigController::Clear() {
    // Answers carry the generation they were asked under. If a probe goes out at 3 and Clear makes
    // it 4, the answer still says 3 and is ignored.
    ++generation;
    cooldownBeforeRetryInSec.reset();
    isGameConfigsGenerated = false;
    retryToFetchConfigCountLeft = retryToFetchConfigCountLimit;
    gameEnvironmentConfig.reset();
    gameEnvironmentMaintenance.reset();
    lastConfigStatus = ConfigStatus::NotFetch;
}

void RemoteConfigController::FetchConfig() {
    if (initializedStatus != InitStatus::Success) {
        DebugLogError("RemoteConfigController: initializedStatus is not success. Fail to call FetchConfig().");
        return;
    }
    if (!IsIdle()) {
        DebugLogError("RemoteConfigController: still fetching config. Do not call FetchConfig() again!");
        return;
    }
    // Clear comes first so that the started event sees NotFetch and no old records, and so that
    // the generation read below is the new one.
    Clear();
    OnFetchConfigStarted.Invoke();
    const unsigned current = generation;
    std::weak_ptr<bool> guard = alive;
    clients.probe->Head(CheckInternetUri(), [this, guard, current](bool online) {
        if (!guard.expired())
            OnProbeAnswered(online, current);
    });
}

void RemoteConfigController::ClearFetchConfig() {
    if (initializedStatus != InitStatus::Success) {
        DebugLogError("RemoteConfigController: initializedStatus is not success. Fail to call ClearFetchConfig().");
        return;
    }
    if (!IsIdle()) {
        DebugLogError(
            "RemoteConfigController: still fetching config. Do not call ClearFetchConfig(). The interuption of the "
            "workflow is still not supported.");
        return;
    }
    Clear();
}

// The generation test drops answers from before a Clear; the status test drops a second answer
// within the same generation.
void RemoteConfigController::OnProbeAnswered(bool online, unsigned answeredGeneration) {
    if (answeredGeneration != generation || lastConfigStatus != ConfigStatus::NotFetch)
        return;
    lastConfigStatus = ConfigStatus::CheckInternet;
    if (online) {
        StartFetching();
        return;
    }
    lastConfigStatus = ConfigStatus::Failure;
    // Being offline is not retried: with a count of zero Update does nothing, so the final failure
    // event is raised here directly and a new FetchConfig is needed.
    retryToFetchConfigCountLeft = 0;
    cooldownBeforeRetryInSec.reset();
    OnFetchConfigFailAfterRetries.Invoke();
}

// Used for the first attempt and for retries alike. Retries keep the generation of their
// FetchConfig, so Clear invalidates the whole series at once.
void RemoteConfigController::StartFetching() {
    lastConfigStatus = ConfigStatus::Fetching;
    DebugLog("RemoteConfigController: Fetching data.");
    const unsigned current = generation;
    std::weak_ptr<bool> guard = alive;
    clients.config->Fetch(std::chrono::seconds(0), [this, guard, current](RC::TaskOutcome outcome) {
        if (!guard.expired())
            OnFetchCompleted(outcome, current);
    });
}

void RemoteConfigController::OnFetchCompleted(RC::TaskOutcome outcome, unsigned answeredGeneration) {
    if (answeredGeneration != generation || lastConfigStatus != ConfigStatus::Fetching)
        return;
    // The outcome is just logged; what happens next depends on the fetch status that the client
    // reports below.
    switch (outcome) {
        case RC::TaskOutcome::Cancelled:
            DebugLog("RemoteConfigController: Fetch canceled.");
            break;
        case RC::TaskOutcome::Faulted:
            DebugLog("RemoteConfigController: Fetch encountered an error.");
            break;
        case RC::TaskOutcome::Completed:
            DebugLog("RemoteConfigController: Fetch completed successfully!");
            break;
    }
    const RC::ConfigInfo info = clients.config->Info();
    DebugLog("RemoteConfigController: info.LastFetchStatus is " + std::string(RC::Name(info.lastFetchStatus)));
    switch (info.lastFetchStatus) {
        case RC::LastFetchStatus::Success: {
            lastConfigStatus = ConfigStatus::ActivatingConfig;
            std::weak_ptr<bool> guard = alive;
            const unsigned current = generation;
            // The activation result is ignored: its arrival is the signal to read the values,
            // whichever way it went.
            clients.config->Activate([this, guard, current](bool) {
                if (!guard.expired())
                    OnActivateAsyncDoneMainThread(current);
            });
            return;
        }
        // Treated like a failure for the retry count and cooldown, but kept as its own status so
        // that callers can tell the two apart.
        case RC::LastFetchStatus::Pending:
            DebugLog("RemoteConfigController: Latest Fetch call still pending.");
            FailWithStatus(ConfigStatus::Pending);
            return;
        case RC::LastFetchStatus::Failure:
            switch (info.lastFetchFailureReason) {
                case RC::FetchFailureReason::Throttled:
                    DebugLog("RemoteConfigController: Fetch throttled until " + RC::FormatTime(info.throttledEndTime));
                    break;
                case RC::FetchFailureReason::Error:
                    DebugLog("RemoteConfigController: Fetch failed for unknown reason");
                    break;
                default:
                    DebugLogError("RemoteConfigController: Not supported case for RemoteConfig.FetchFailureReason: " +
                                  std::string(RC::Name(info.lastFetchFailureReason)));
                    break;
            }
            FailWithStatus(ConfigStatus::Failure);
            return;
    }
    // Reached when the status matches none of the cases above; it still ends in Failure so that
    // the chain does not stay stuck in Fetching.
    DebugLogError("RemoteConfigController: not supported LastFetchStatus case, " +
                  std::string(RC::Name(info.lastFetchStatus)));
    FailWithStatus(ConfigStatus::Failure);
}

// Starts the cooldown, and raises the final event once no retries are left. With a limit of 2, the
// first fetch fails with 2 left, the retries fail with 1 and then 0 left, so the event follows the
// third fetch.
void RemoteConfigController::FailWithStatus(ConfigStatus status) {
    lastConfigStatus = status;
    cooldownBeforeRetryInSec = cooldownBetweenRetryInSec;
    if (retryToFetchConfigCountLeft <= 0)
        OnFetchConfigFailAfterRetries.Invoke();
}

// The watchdog runs before the early return, since it is needed in states where no retry is due.
// With a cooldown of 3 seconds and frames of 0.5, the retry starts on the sixth frame.
void RemoteConfigController::Update() {
    UpdateWatchdog();
    if ((lastConfigStatus != ConfigStatus::Failure && lastConfigStatus != ConfigStatus::Pending) ||
        retryToFetchConfigCountLeft == 0)
        return;
    if (cooldownBeforeRetryInSec) {
        *cooldownBeforeRetryInSec -= Engine::Time::DeltaTime();
        if (*cooldownBeforeRetryInSec > 0)
            return;
        cooldownBeforeRetryInSec.reset();
    }
    // Lowered before the fetch, so that a failure of this attempt is judged by the new count.
    --retryToFetchConfigCountLeft;
    DebugLog("Retry to fetch a config again now, retry count left: " + std::to_string(retryToFetchConfigCountLeft));
    StartFetching();
}

// Covers an activation whose callback is slow or missing: about 0.1 seconds after activation is
// first seen, the configs are generated anyway. It ends in Done, so it acts once after Start and
// later fetches rely on the callback.
void RemoteConfigController::UpdateWatchdog() {
    if (watchdog == Watchdog::Waiting) {
        if (lastConfigStatus == ConfigStatus::ActivatingConfig || lastConfigStatus == ConfigStatus::Success) {
            watchdog = Watchdog::Counting;
            watchdogLeft = 0.1f;
        }
        return;
    }
    if (watchdog != Watchdog::Counting)
        return;
    watchdogLeft -= Engine::Time::DeltaTime();
    if (watchdogLeft > 0)
        return;
    watchdog = Watchdog::Done;
    // The current generation is passed because the watchdog belongs to no particular request; the
    // status test in the called method still stops it outside ActivatingConfig.
    if (lastConfigStatus != ConfigStatus::Success)
        OnActivateAsyncDoneMainThread(generation);
}

// Both the activation callback and the watchdog come here, in either order. The first to arrive
// generates the configs, and the generated flag turns the second away.
void RemoteConfigController::OnActivateAsyncDoneMainThread(unsigned answeredGeneration) {
    if (answeredGeneration != generation)
        return;
    if (isGameConfigsGenerated) {
        DebugLog(
            "RemoteConfigController: game configs have already been generated. OnActivateAsyncDoneMainThread() will "
            "not execute.");
        return;
    }
    if (lastConfigStatus != ConfigStatus::ActivatingConfig)
        return;
    LogLastFetchTime();
    GenerateGameConfigs();
}

// Serves the log alone, so an exception from reading the time is caught and config generation
// still follows.
void RemoteConfigController::LogLastFetchTime() {
    DebugLog("RemoteConfigController: try to last log fetch time.");
    try {
        const auto time = clients.config->LastFetchTime();
        DebugLog("RemoteConfigController: Remote data loaded and ready (last fetch time " + RC::FormatTime(time) +
                 ").");
    } catch (const std::exception& e) {
        DebugLogError(std::string("RemoteConfigController: exception during LogLastFetchTime(). Exception message: ") +
                      e.what());
    }
}

// Turns the activated values into records. Maintenance is read before the config because the
// config may override it. A missing or unreadable entry does not stop the rest, and the run still
// ends in Success.
void RemoteConfigController::GenerateGameConfigs() {
    DebugLog("RemoteConfigController: GenerateGameConfigs() starts.");
    const auto values = clients.config->AllValues();
    const std::string prefix = std::string(gameConfigKeyPrefix) + "_";
    const std::string configKey = EnvironmentKey(GameEnvironment::ApplicationVersion::Get());
    const std::string maintenanceKey = prefix + gameMaintenanceName;
    const std::string storeKey = prefix + gameStoreName;
    if (auto found = values.find(maintenanceKey); found != values.end()) {
        gameEnvironmentMaintenance = TryDeserializeObject<GameEnvironment::GameEnvironmentMaintenance>(
            found->second, "Korvel.Hushling.GameEnvironment.GameEnvironmentMaintenance");
        DebugLog(std::string("RemoteConfigController: Generate GameEnvironmentMaintenance result: ") +
                 (gameEnvironmentMaintenance ? "True" : "False"));
    }
    if (auto found = values.find(storeKey); found != values.end()) {
        gameEnvironmentStore = TryDeserializeObject<GameEnvironment::GameEnvironmentStore>(
            found->second, "Korvel.Hushling.GameEnvironment.GameEnvironmentStore");
        DebugLog(std::string("RemoteConfigController: Generate GameEnvironmentStore result: ") +
                 (gameEnvironmentStore ? "True" : "False"));
    }
    std::shared_ptr<GameEnvironment::GameEnvironmentConfig> config;
    if (auto found = values.find(configKey); found != values.end()) {
        config = TryDeserializeObject<GameEnvironment::GameEnvironmentConfig>(
            found->second, "Korvel.Hushling.GameEnvironment.GameEnvironmentConfig");
        DebugLog(std::string("RemoteConfigController: Generate GameEnvironmentConfig result: ") +
                 (config ? "True" : "False"));
    }
    if (config) {
        DebugLog(std::string("RemoteConfigController: isVersionSupported: ") +
                 (config->IsVersionSupported ? "True" : "False"));
        isGameVersionSupported = config->IsVersionSupported;
        // The bypass changes the parsed record itself, so later IsMaintenance calls answer false
        // for this config too.
        if (config->IsBypassMaintenance && gameEnvironmentMaintenance)
            gameEnvironmentMaintenance->IsMaintenance = false;
        gameEnvironmentConfig = config;
        // A copy: a callback may add or remove callbacks.
        auto callbacks = onGeneratedConfigSuccess;
        // The status is still ActivatingConfig during these calls, so a FetchConfig made from one
        // of them is refused.
        for (const auto& [owner, callback] : callbacks)
            callback(gameEnvironmentConfig);
    } else {
        // No readable entry for this app version means it is treated as unsupported. Callers must
        // then expect a null config together with a Success status.
        isGameVersionSupported = false;
    }
    // The state is completed before the event below, so a listener sees Success and may start
    // another fetch from inside it.
    lastConfigStatus = ConfigStatus::Success;
    retryToFetchConfigCountLeft = 0;
    cooldownBeforeRetryInSec.reset();
    isGameConfigsGenerated = true;
    OnGameConfigGenerated.Invoke();
}

// Keeps one callback per owner: adding again replaces the earlier one. If a config is already
// there the callback also runs at once, so late subscribers miss nothing. It is stored before that
// call, so it may remove itself from inside.
void RemoteConfigController::AddOnGameConfigGenerateSuccessCallback(const void* owner, GameConfigCallback callback) {
    if (!callback)
        return;
    RemoveOnGameConfigGenerateSuccessCallback(owner);
    onGeneratedConfigSuccess.emplace_back(owner, callback);
    if (lastConfigStatus == ConfigStatus::Success && gameEnvironmentConfig)
        callback(gameEnvironmentConfig);
}

// An owner that was not added is ignored. Owners are compared by address alone, so they should
// remove themselves before they are destroyed.
void RemoteConfigController::RemoveOnGameConfigGenerateSuccessCallback(const void* owner) {
    std::erase_if(onGeneratedConfigSuccess, [owner](const auto& entry) { return entry.first == owner; });
}

// Needs Awake to have run, as the version control is created there. An empty text raises the
// failure event before the callback, and that includes a request refused because another is
// running. The Ref skips the event if the controller is gone, while the callback is still called.
void RemoteConfigController::GetGameDataJson(JsonCallback callback) {
    Engine::Ref<RemoteConfigController> self(this);
    gameDataJsonVersionControl->GetJsonFile([self, callback](const std::string& text) {
        if (auto* alive = self.Get(); alive != nullptr && text.empty())
            alive->OnGetGameDataJsonFailed.Invoke();
        if (callback)
            callback(text);
    });
}

// Works like GetGameDataJson on a separate version control, so both documents can be loading at
// the same time.
void RemoteConfigController::GetLocalizationJson(JsonCallback callback) {
    Engine::Ref<RemoteConfigController> self(this);
    localizationJsonVersionControl->GetJsonFile([self, callback](const std::string& text) {
        if (auto* alive = self.Get(); alive != nullptr && text.empty())
            alive->OnGetLocalizationDataJsonFailed.Invoke();
        if (callback)
            callback(text);
    });
}

// Compares the version named by the current config with the cached one and starts no download.
// False can also mean that no config has been generated yet.
bool RemoteConfigController::IsGameDataVersionCached() const {
    if (!gameEnvironmentConfig) {
        DebugLogError("gameEnvironmentConfig is still null. Fail to call IsGameDataVersionCached().");
        return false;
    }
    return gameDataJsonVersionControl->IsCachedJsonFileForVersionExists(*GetGameDataVersionFileDetails());
}

bool RemoteConfigController::IsLocalizationVersionCached() const {
    if (!gameEnvironmentConfig) {
        DebugLogError("gameEnvironmentConfig is still null. Fail to call IsLocalizationVersionCached().");
        return false;
    }
    return localizationJsonVersionControl->IsCachedJsonFileForVersionExists(*GetLocalizationVersionFileDetails());
}

// Builds a new object per call from the current fields. Its type decides which version and address
// are read from the config, here those of the game data.
std::unique_ptr<VersionFileDetailsBase> RemoteConfigController::GetGameDataVersionFileDetails() const {
    return std::make_unique<GameDataVersionFileDetails>(gameDataCachedVersionPlayerPrefKey, gameDataFolderName,
                                                        gameDataFileName);
}

// The preference key and file must differ from those of the game data, or the two caches would
// overwrite each other's version and content.
std::unique_ptr<VersionFileDetailsBase> RemoteConfigController::GetLocalizationVersionFileDetails() const {
    return std::make_unique<LocalizationVersionFileDetails>(localizationCachedVersionPlayerPrefKey,
                                                            localizationFolderName, localizationFileName);
}

}  // namespace Korvel::Hushling::FireBaseRemoteConfig
