#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "game/backend/errors/ErrorCodes.h"
#include "game/match/gamedata/ErrorCodeData.h"
#include "platform/engine/Event.h"
#include "platform/engine/Ref.h"
#include "platform/http/HttpRequest.h"
#include "platform/http/HttpResponse.h"

namespace Korvel::Hushling::MainGame {
class GameController;
}
namespace Korvel::Hushling::GameData {
class GameDataManager;
}
namespace Korvel::Generic::NetworkBackend {
class NetworkBackendManager;
class NetworkBackendRequestBase;
class BaseResponseModel;
}  // namespace Korvel::Generic::NetworkBackend

namespace Korvel::Hushling::FireBaseRemoteConfig {
class RemoteConfigController;
}

namespace Korvel::Hushling::ErrorMessage {

// One error popup to show.
struct ErrorMessageDetails {
    // The record came from the game data: its texts are localization keys.
    bool IsLocalizationKey = false;
    // The record shown; null only when the game data lacks even the default code.
    std::shared_ptr<const GameData::ErrorCodeData> ErrorCodeInfo;
    // Closing the popup restarts the game (the close callback does it).
    bool IsNeedToRestart = false;
    // Seconds until the popup closes by itself; none: it waits for the player.
    std::optional<float> CloseCountdownSec;
    std::function<void()> OnClosedCallback;
    // The code the caller asked for (the record may be the default one's).
    std::string errorCode;
};

// The one road from an error code to the player: a record from the game data once it is loaded, else from a
// built-in table of ten, the default code's record of the same table for an unknown code; a restarting error
// raises the root's restart-error event once per restart. Listens to the backend queue's failures (error
// "1000001", restart), to the push hub giving up ("1000004", restart) and to every readable answer carrying
// "1000007" (restart).
class ErrorMessageController {
public:
    static constexpr float autoCloseTimeSec = 4.0f;

    explicit ErrorMessageController(MainGame::GameController* root);
    ~ErrorMessageController();
    ErrorMessageController(const ErrorMessageController&) = delete;
    ErrorMessageController& operator=(const ErrorMessageController&) = delete;

    Engine::Event<const ErrorMessageDetails&> OnShowErrorMessage;

    void ShowError(const std::string& errorCode, bool isNeededToRestart, bool isAutoClose,
                   std::function<void()> onClosedCallback = {});
    // From the game data once it is loaded, else from the built-in table.
    bool TryGetErrorCodeInfo(const std::string& errorCode, std::shared_ptr<const GameData::ErrorCodeData>& info);
    void Unsucscribe();
    void Dispose() { Unsucscribe(); }

    const std::map<std::string, std::shared_ptr<const GameData::ErrorCodeData>>& FallbackErrorCodeInfos() const {
        return fallbackErrorCodeInfos;
    }

private:
    void Subscribe();
    void OnPreRestart() { hasInvokedRestartErrorOccured = false; }
    GameData::GameDataManager* InitializedGameData();
    void ShowRestartingError(std::string_view code);
    // The push hub gave up after its restarts: "1000004" with a restart.
    void OnSignalRRetryExceededLimit();
    void OnNetworkRequestTimeOutOccured(Generic::NetworkBackend::NetworkBackendRequestBase&,
                                        const Platform::Http::HttpRequest&);
    void OnNetworkConnectionTimeOutOccured(Generic::NetworkBackend::NetworkBackendRequestBase&,
                                           const Platform::Http::HttpRequest&);
    void OnNetworkExceptionOccured(Generic::NetworkBackend::NetworkBackendRequestBase&,
                                   const Platform::Http::HttpRequest&);
    void OnNetworkResponseFailureOccured(Generic::NetworkBackend::NetworkBackendRequestBase&,
                                         const Platform::Http::HttpResponse&);
    void OnHTTPResponseReceivedAndDeserialized(Generic::NetworkBackend::NetworkBackendRequestBase&,
                                               const Platform::Http::HttpResponse&,
                                               const Generic::NetworkBackend::BaseResponseModel*);
    // The remote configuration's failures: "1000002" closes the game, the others restart it; the two data-file
    // errors stay silent while the game is under maintenance. The loading screen is hidden first.
    void OnFirebaseInitializeFailed();
    void OnFetchConfigFailAfterRetries();
    void OnGetGameDataJsonFailed();
    void OnGetLocalizationDataJsonFailed();
    void HideLoading();
    void FillFallbackErrorCodeInfos();

    Engine::Ref<Generic::NetworkBackend::NetworkBackendManager> networkBackendManager;
    Engine::Ref<FireBaseRemoteConfig::RemoteConfigController> remoteConfigController;
    MainGame::GameController* gameController;
    Engine::Ref<GameData::GameDataManager> cachedGameDataManager;
    std::map<std::string, std::shared_ptr<const GameData::ErrorCodeData>> fallbackErrorCodeInfos;
    bool hasInvokedRestartErrorOccured = false;
    bool isSubscirbed = false;
};

}  // namespace Korvel::Hushling::ErrorMessage
