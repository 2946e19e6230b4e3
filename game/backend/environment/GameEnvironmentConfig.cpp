/*
 * Joins a record's parts into the two service addresses and makes a ready record for a local
 * stack. Both builders check all the parts they need first, so a caller gets a whole address or
 * none.
 */
#include "game/backend/environment/GameEnvironmentConfig.h"

#include "game/core/utilities/DebugLogHelper.h"

namespace Korvel::Hushling::GameEnvironment {

namespace {
bool Present(const std::optional<std::string>& text) {
    return text.has_value() && !text->empty();
}
}  // namespace

std::optional<std::string> GameEnvironmentConfig::GetBackendAPIUri() const {
    if (!Present(API) || !Present(APIPort)) {
        Utilities::DebugLogHelper::LogError("Fail to GetBaseBackendUriAPI() because API or APIPort is null.",
                                            SystemLogChannel());
        return std::nullopt;
    }
    return std::string(IsSSL ? "https://" : "http://") + *API + ":" + *APIPort;
}

std::optional<std::string> GameEnvironmentConfig::GetSignalRHubUri() const {
    if (!Present(SignalR) || !Present(SignalRPort) || !Present(SignalRHubName)) {
        Utilities::DebugLogHelper::LogError(
            "Fail to GetSignalRHubUri because SignalR, SignalRPort, or SignalRHubName is null or empty.",
            SystemLogChannel());
        return std::nullopt;
    }
    return std::string(IsSSL ? "https://" : "http://") + *SignalR + ":" + *SignalRPort + "/" + *SignalRHubName;
}

GameEnvironmentConfig GameEnvironmentConfig::ForLocalStack(uint16_t backendPort) {
    GameEnvironmentConfig config;
    config.IsVersionSupported = true;
    config.IsSSL = false;
    config.API = std::string(LocalDeployment::kHost);
    config.APIPort = std::to_string(backendPort);
    config.SignalR = std::string(LocalDeployment::kHost);
    config.SignalRPort = std::to_string(backendPort);
    config.SignalRHubName = std::string(LocalDeployment::kHubName);
    config.LogChannelAllowed = std::string(Utilities::LogChannel::StagingAndDevelopment.Value());
    return config;
}

}  // namespace Korvel::Hushling::GameEnvironment
