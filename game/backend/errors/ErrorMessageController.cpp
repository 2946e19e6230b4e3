/*
 * Turns error codes into popup requests. The constructor subscribes to the backend manager, its
 * SignalR hub and the remote-configuration client, and their failure events end in ShowError with
 * a fixed code, mostly through ShowRestartingError. ShowError picks a record, from the initialised
 * game data or else from the table built in the constructor, fills an ErrorMessageDetails and
 * raises OnShowErrorMessage; drawing the popup is left to the listeners. Restarting or quitting
 * happens in the callback carried by the details, so nothing restarts until that callback is run.
 * One flag, cleared by the root's OnPreRestart, keeps the restart-error event from being raised
 * more than once between restarts.
 */
#include "game/backend/errors/ErrorMessageController.h"

#include <exception>

#include "game/backend/network/BaseResponseModel.h"
#include "game/backend/network/NetworkBackendManager.h"
#include "game/backend/network/NetworkSignalRController.h"
#include "game/backend/network/NetworkBackendRequestBase.h"
#include "game/backend/remoteconfig/RemoteConfigController.h"
#include "game/core/app/LoadingController.h"
#include "platform/engine/Runtime.h"
#include "game/core/app/GameController.h"
#include "game/core/utilities/DebugLogHelper.h"
#include "game/core/utilities/SharedContext.h"
#include "game/devtools/analytics/HushlingAnalyticsHandler.h"
#include "game/match/gamedata/GameDataManager.h"

namespace Korvel::Hushling::ErrorMessage {

using Generic::NetworkBackend::BaseResponseModel;
using Generic::NetworkBackend::NetworkBackendManager;
using Generic::NetworkBackend::NetworkBackendRequestBase;
using GameData::ErrorCodeData;
using GameData::GameDataManager;
using Utilities::DebugLogHelper;
using ::Korvel::Utilities::SharedContext;

ErrorMessageController::ErrorMessageController(MainGame::GameController* root) : gameController(root) {
    // The reference must be set before Subscribe, which attaches the network handlers through it
    // and skips them when it is empty.
    networkBackendManager.Reset(SharedContext::Get<NetworkBackendManager>());
    Subscribe();
    FillFallbackErrorCodeInfos();
}

// Handlers are registered with a raw this pointer, so they have to be detached before the object
// goes. After an earlier Dispose this call returns at once.
ErrorMessageController::~ErrorMessageController() {
    Unsucscribe();
}

// Builds the records that serve until the game data is initialised, when no downloaded table can
// be consulted. Each row becomes a full ErrorCodeData, so callers handle both sources alike.
// Several codes share one key group: "1000001" to "1000006" all use
// "network/default-connection-issue", so they get the same title and message keys while keeping
// their own code and class name.
void ErrorMessageController::FillFallbackErrorCodeInfos() {
    struct Row {
        const char* code;
        const char* className;
        const char* message;
        const char* keyGroup;
    };
    static constexpr Row kRows[] = {
        {"9999999", "DefaultException", "A default error without specific details.", "generic/default-exception"},
        {"1000000", "InternetException", "No internet connection.", "network/internet-exception"},
        {"1000001", "NetworkRequestException", "Fail to make a network request to the backend.",
         "network/default-connection-issue"},
        {"1000002", "FirebaseInitializeException", "Fail to initialize Firebase sdk in the application.",
         "network/default-connection-issue"},
        {"1000003", "FirebaseConfigException", "Fail to get a config file from Firebase.",
         "network/default-connection-issue"},
        {"1000004", "BackendConnectException", "Fail to connect to the backend.", "network/default-connection-issue"},
        {"1000005", "RequestGameDataException", "Fail to get a game data json file from the backend.",
         "network/default-connection-issue"},
        {"1000006", "RequestLocalizationDataException", "Fail to get a localization data json from the backend.",
         "network/default-connection-issue"},
        {"1000007", "ClientVersionNotSupportedException", "The client version is not supported anymore.",
         "force-update/new-version-available"},
        {"1000101", "BackendDisconnectException", "Disconnect from the backend with an usual cause.",
         "network/backend-disconnect"},
    };
    for (const auto& row : kRows) {
        auto record = std::make_shared<ErrorCodeData>();
        std::string code = row.code;
        record->ID = code;
        record->ErrorCode = code;
        // The seven-digit code is split after its third character: "1000007" gives Module "100"
        // and Code "0007". A code shorter than three characters would make substr(3) throw
        // std::out_of_range.
        record->Module = code.substr(0, 3);
        record->Code = code.substr(3);
        record->ClassName = row.className;
        record->Message = row.message;
        // The key group is wrapped into a pair of keys: "network/internet-exception" becomes
        // "error-text/network/internet-exception/header" for the title and the same path ending in
        // "/text" for the message.
        record->LocalizationTitleKey = std::string("error-text/") + row.keyGroup + "/header";
        record->LocalizationMessageKey = std::string("error-text/") + row.keyGroup + "/text";
        // Assigning through the index means that a second row with the same code would replace the
        // first. The record becomes const here, so it has to be complete before this line.
        fallbackErrorCodeInfos[code] = std::move(record);
    }
}

// Attaches each handler once; the flag makes a repeated call do nothing, so no failure is answered
// by two popups. Sources that are absent at this moment are skipped, and nothing here tries them
// again later. A subscription added here needs its counterpart in Unsucscribe.
void ErrorMessageController::Subscribe() {
    if (isSubscirbed)
        return;
    isSubscirbed = true;
    if (gameController != nullptr)
        gameController->OnPreRestart.Subscribe(this, &ErrorMessageController::OnPreRestart);
    if (auto* manager = networkBackendManager.Get()) {
        manager->OnNetworkRequestTimeOutOccured.Subscribe(this, &ErrorMessageController::OnNetworkRequestTimeOutOccured);
        manager->OnNetworkConnectionTimeOutOccured.Subscribe(
            this, &ErrorMessageController::OnNetworkConnectionTimeOutOccured);
        manager->OnNetworkExceptionOccured.Subscribe(this, &ErrorMessageController::OnNetworkExceptionOccured);
        manager->OnNetworkResponseFailureOccured.Subscribe(this,
                                                           &ErrorMessageController::OnNetworkResponseFailureOccured);
        manager->OnHTTPResponseReceivedAndDeserialized.Subscribe(
            this, &ErrorMessageController::OnHTTPResponseReceivedAndDeserialized);
        // The hub belongs to the backend manager and may be missing, so it is checked separately
        // from the manager itself.
        if (auto* hub = manager->SignalRController())
            hub->OnSignalRRetryExceededLimit.Subscribe(this, &ErrorMessageController::OnSignalRRetryExceededLimit);
    }
    // The reference is kept so that Unsucscribe detaches from the same object even if the shared
    // context holds another one by then. The two data-file handlers also read the maintenance
    // state through it.
    remoteConfigController.Reset(SharedContext::Get<FireBaseRemoteConfig::RemoteConfigController>());
    if (auto* remote = remoteConfigController.Get()) {
        remote->OnFirebaseInitializeFailed.Subscribe(this, &ErrorMessageController::OnFirebaseInitializeFailed);
        remote->OnFetchConfigFailAfterRetries.Subscribe(this, &ErrorMessageController::OnFetchConfigFailAfterRetries);
        remote->OnGetGameDataJsonFailed.Subscribe(this, &ErrorMessageController::OnGetGameDataJsonFailed);
        remote->OnGetLocalizationDataJsonFailed.Subscribe(this,
                                                          &ErrorMessageController::OnGetLocalizationDataJsonFailed);
    }
}

// Mirrors Subscribe source by source. It is reached both from Dispose and from the destructor, and
// the flag lets the second call pass without touching anything.
void ErrorMessageController::Unsucscribe() {
    if (!isSubscirbed)
        return;
    isSubscirbed = false;
    if (gameController != nullptr)
        gameController->OnPreRestart.Unsubscribe(this, &ErrorMessageController::OnPreRestart);
    if (auto* manager = networkBackendManager.Get()) {
        manager->OnNetworkRequestTimeOutOccured.Unsubscribe(this,
                                                            &ErrorMessageController::OnNetworkRequestTimeOutOccured);
        manager->OnNetworkConnectionTimeOutOccured.Unsubscribe(
            this, &ErrorMessageController::OnNetworkConnectionTimeOutOccured);
        manager->OnNetworkExceptionOccured.Unsubscribe(this, &ErrorMessageController::OnNetworkExceptionOccured);
        manager->OnNetworkResponseFailureOccured.Unsubscribe(this,
                                                             &ErrorMessageController::OnNetworkResponseFailureOccured);
        manager->OnHTTPResponseReceivedAndDeserialized.Unsubscribe(
            this, &ErrorMessageController::OnHTTPResponseReceivedAndDeserialized);
        if (auto* hub = manager->SignalRController())
            hub->OnSignalRRetryExceededLimit.Unsubscribe(this, &ErrorMessageController::OnSignalRRetryExceededLimit);
    }
    // Released only after the handlers above are detached, since the reference is the way to reach
    // the manager and its hub.
    networkBackendManager.Reset();
    if (auto* remote = remoteConfigController.Get()) {
        remote->OnFirebaseInitializeFailed.Unsubscribe(this, &ErrorMessageController::OnFirebaseInitializeFailed);
        remote->OnFetchConfigFailAfterRetries.Unsubscribe(this,
                                                          &ErrorMessageController::OnFetchConfigFailAfterRetries);
        remote->OnGetGameDataJsonFailed.Unsubscribe(this, &ErrorMessageController::OnGetGameDataJsonFailed);
        remote->OnGetLocalizationDataJsonFailed.Unsubscribe(this,
                                                            &ErrorMessageController::OnGetLocalizationDataJsonFailed);
    }
    remoteConfigController.Reset();
}

// Answers the game data manager only once it is initialised, and null otherwise, which is the
// callers' signal to use the built-in table. The lookup is repeated while the cached reference is
// empty, so a manager registered after this object was made is still found. Initialisation is
// checked on every call, so the source can change from one error to the next.
GameDataManager* ErrorMessageController::InitializedGameData() {
    if (!cachedGameDataManager)
        cachedGameDataManager.Reset(SharedContext::Get<GameDataManager>());
    auto* gameData = cachedGameDataManager.Get();
    return gameData != nullptr && gameData->IsInitialized() ? gameData : nullptr;
}

// Looks a code up without putting the default record in its place, unlike ShowError: an unknown
// code answers false. Once the game data is initialised it alone decides, and a code it lacks is
// not searched for in the built-in table.
bool ErrorMessageController::TryGetErrorCodeInfo(const std::string& errorCode,
                                                 std::shared_ptr<const ErrorCodeData>& info) {
    // Cleared first so that a miss in the built-in table cannot leave the caller holding a record
    // from an earlier lookup.
    info.reset();
    if (auto* gameData = InitializedGameData())
        return gameData->TryGetErrorCodeInfo(errorCode, info) && info != nullptr;
    auto it = fallbackErrorCodeInfos.find(errorCode);
    if (it == fallbackErrorCodeInfos.end())
        return false;
    info = it->second;
    return true;
}

// Prepares one popup and announces it. isNeededToRestart marks the details and may raise the
// root's restart-error event, but it does not restart anything: a caller who wants a restart must
// do it in onClosedCallback. An empty code is logged and dropped, so neither the popup nor the
// callback follows.
void ErrorMessageController::ShowError(const std::string& errorCode, bool isNeededToRestart, bool isAutoClose,
                                       std::function<void()> onClosedCallback) {
    if (errorCode.empty()) {
        DebugLogHelper::LogError("errorCode cannot be null or empty.");
        return;
    }
    ErrorMessageDetails details;
    details.errorCode = errorCode;
    details.IsNeedToRestart = isNeededToRestart;
    details.OnClosedCallback = std::move(onClosedCallback);
    // With isAutoClose the countdown is 4 seconds; otherwise the optional stays empty.
    if (isAutoClose)
        details.CloseCountdownSec = autoCloseTimeSec;
    const std::string fallback(ErrorCodes::Default);
    if (auto* gameData = InitializedGameData()) {
        // Set only on this branch. Records from the built-in table leave it false, although they
        // carry localization keys as well, because the game data is not ready at that point.
        details.IsLocalizationKey = true;
        if (!gameData->TryGetErrorCodeInfo(errorCode, details.ErrorCodeInfo) || details.ErrorCodeInfo == nullptr) {
            DebugLogHelper::LogError("Fail to get errorCode " + errorCode + " from gameDataManager.");
            // Drops whatever the failed lookup may have left before the default code is tried, so
            // a second miss leaves null for the listeners to handle.
            details.ErrorCodeInfo.reset();
            gameData->TryGetErrorCodeInfo(fallback, details.ErrorCodeInfo);
        }
    } else {
        auto it = fallbackErrorCodeInfos.find(errorCode);
        if (it == fallbackErrorCodeInfos.end()) {
            DebugLogHelper::LogError("Fail to get errorCode " + errorCode + " in fallbackErrorCodeInfos.");
            // The result is dereferenced below without another check, so the built-in table must
            // always contain the default code's row.
            it = fallbackErrorCodeInfos.find(fallback);
        }
        details.ErrorCodeInfo = it->second;
    }
    if (isNeededToRestart && !hasInvokedRestartErrorOccured) {
        // Set before the call, so an exception, or another error raised from inside the event,
        // does not invoke it a second time. With two restarting errors in a row, both popups are
        // announced but the event is raised for the first only; OnPreRestart clears the flag.
        hasInvokedRestartErrorOccured = true;
        // A standard exception thrown by a listener is logged and swallowed here, because the
        // popup below must still reach the player.
        try {
            if (gameController != nullptr)
                gameController->InvokeOnRestartErrorOccured();
        } catch (const std::exception& e) {
            DebugLogHelper::LogError(
                std::string("Exception has occured when calling gameController.InvokeOnRestartErrorOccured(). "
                            "Message: ") +
                e.what());
        }
    }
    OnShowErrorMessage.Invoke(details);
    // Analytics receives the code that was asked for, even when the popup shows the default
    // record, so unknown codes remain visible in the reports.
    if (auto* analytics = SharedContext::Get<EngineServicesHub::HushlingAnalyticsHandler>())
        analytics->SendGenericErrorPopup(errorCode);
}

// Shared path for failures the game cannot continue from: the popup has no countdown, and its
// close callback restarts the game.
void ErrorMessageController::ShowRestartingError(std::string_view code) {
    MainGame::GameController* root = gameController;
    // The callback captures the root rather than this, so it does not depend on this controller
    // still existing when the popup closes.
    ShowError(std::string(code), true, false, [root] {
        // The root outlives every popup: both are torn down with the application.
        if (auto* current = SharedContext::Get<MainGame::GameController>(); current != nullptr && current == root)
            current->RestartGame(true);
    });
}

void ErrorMessageController::HideLoading() {
    if (gameController != nullptr)
        if (auto* loading = gameController->GetLoadingController())
            loading->Disable();
}

// Without Firebase the popup leads to quitting instead of a restart. The restart argument is
// therefore false, which also keeps the restart-error event from being raised.
void ErrorMessageController::OnFirebaseInitializeFailed() {
    HideLoading();
    ShowError(std::string(ErrorCodes::Network::FirebaseInitialize), false, false, [] {
        if (auto* runtime = Engine::Runtime::Current())
            runtime->Quit();
    });
}

void ErrorMessageController::OnFetchConfigFailAfterRetries() {
    HideLoading();
    ShowRestartingError(ErrorCodes::Network::FirebaseConfig);
}

// During maintenance the missing file raises no popup and the loading screen stays as it is.
// Without a client or maintenance data the failure counts as a real one and is shown.
void ErrorMessageController::OnGetGameDataJsonFailed() {
    auto* remote = remoteConfigController.Get();
    if (remote != nullptr && remote->GameEnvironmentMaintenance() != nullptr && remote->IsMaintenance())
        return;
    HideLoading();
    ShowRestartingError(ErrorCodes::Network::RequestGameData);
}

// Follows the same maintenance rule as the game data file, but reports its own code.
void ErrorMessageController::OnGetLocalizationDataJsonFailed() {
    auto* remote = remoteConfigController.Get();
    if (remote != nullptr && remote->GameEnvironmentMaintenance() != nullptr && remote->IsMaintenance())
        return;
    HideLoading();
    ShowRestartingError(ErrorCodes::Network::RequestLocalizationData);
}

void ErrorMessageController::OnSignalRRetryExceededLimit() {
    ShowRestartingError(ErrorCodes::Network::BackendConnection);
}

// This handler and the three after it treat a request timeout, a connection timeout, an exception
// and a failed response alike. The request and response arguments are ignored, so the popup does
// not tell which call failed.
void ErrorMessageController::OnNetworkRequestTimeOutOccured(NetworkBackendRequestBase&,
                                                            const Platform::Http::HttpRequest&) {
    ShowRestartingError(ErrorCodes::Network::NetworkRequest);
}
void ErrorMessageController::OnNetworkConnectionTimeOutOccured(NetworkBackendRequestBase&,
                                                               const Platform::Http::HttpRequest&) {
    ShowRestartingError(ErrorCodes::Network::NetworkRequest);
}
void ErrorMessageController::OnNetworkExceptionOccured(NetworkBackendRequestBase&,
                                                       const Platform::Http::HttpRequest&) {
    ShowRestartingError(ErrorCodes::Network::NetworkRequest);
}
void ErrorMessageController::OnNetworkResponseFailureOccured(NetworkBackendRequestBase&,
                                                             const Platform::Http::HttpResponse&) {
    ShowRestartingError(ErrorCodes::Network::NetworkRequest);
}

void ErrorMessageController::OnHTTPResponseReceivedAndDeserialized(NetworkBackendRequestBase&,
                                                                   const Platform::Http::HttpResponse&,
                                                                   const BaseResponseModel* answer) {
    // The tests run in this order because the answer may be null and its error code may be absent.
    // Other codes are passed over here, so an ordinary backend error does not restart the game.
    if (answer != nullptr && answer->ErrorCode && *answer->ErrorCode == ErrorCodes::Network::ClientVersion)
        ShowRestartingError(ErrorCodes::Network::ClientVersion);
}

}  // namespace Korvel::Hushling::ErrorMessage
