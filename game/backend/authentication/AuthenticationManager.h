#pragma once

#include <string>

#include "game/backend/environment/GameEnvironmentConfig.h"
#include "game/core/utilities/SharedContext.h"
#include "platform/engine/Component.h"
#include "platform/engine/Event.h"
#include "platform/engine/Ref.h"

namespace Korvel::Hushling::FireBaseRemoteConfig {
class RemoteConfigController;
}

namespace Korvel::Hushling::Authentication {

// Obtains the backend's API token: after every generated environment record of a supported app version it asks
// the backend's create-token request (at the record's backend address, whatever the local-server switch says) and
// keeps the answer as the one token of the runtime, the one the request header stamp reads. The token lives in
// memory only and is never logged, stored or shown. A failed answer keeps the previous token. A boot-scene
// component kept across scene loads and registered while it exists. Main thread only.
class AuthenticationManager final : public Engine::Component {
public:
    // (true, token) after a successful answer; (false, "") after a failed one.
    Engine::Event<bool, const std::string&> RequestTokenCreated;

    // The current API token; "" before the first successful answer.
    static const std::string& Token();
    void CreateToken();
    const std::string& BackendAuthAPIUri() const { return backendAuthAPIUri; }

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    void OnGameConfigGenerated(const GameEnvironment::GameEnvironmentConfig* config);

    Engine::Ref<FireBaseRemoteConfig::RemoteConfigController> remoteConfigController;
    std::string backendAuthAPIUri;
    ::Korvel::Utilities::SharedContext::Registration registration;
};

}  // namespace Korvel::Hushling::Authentication
