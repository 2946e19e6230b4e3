#pragma once

#include <string>
#include <string_view>

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/http/HttpRequest.h"

namespace Korvel::Generic::NetworkBackend {

class NetworkBackendManager;
class NetworkBackendRequestBase;

// Stamps every backend request, just before it is sent, with the headers "client_version" (the application's
// version) and "Authorization" ("Bearer " + the API token of that moment; "Bearer " alone before a token exists).
// Made after the manager, which must be registered by then; kept across scene loads, not registered. The token is
// read from BackendAccessSettings at each send and never logged. Whenever the push hub connects or reconnects
// while a player is signed in, it tells the backend the new connection id (update_signalr); before sign-in the
// hub's connections send nothing.
class NetworkRequestCustomizeController final : public Engine::Component {
public:
    static constexpr std::string_view clientVersionKey = "client_version";

    const std::string& ClientVersion() const { return clientVersion; }

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    void OnHTTPRequestCreatedBeforeSending(NetworkBackendRequestBase& request, Platform::Http::HttpRequest& http);
    void OnSignalRConnectedOrReconnected(const std::string& connectionId);

    Engine::Ref<NetworkBackendManager> networkBackendManager;
    bool isSubscribed = false;
    std::string clientVersion;
};

}  // namespace Korvel::Generic::NetworkBackend
