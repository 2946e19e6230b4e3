#pragma once

#include <functional>
#include <string>

#include "game/core/utilities/SharedContext.h"
#include "platform/engine/Component.h"
#include "platform/engine/Event.h"

namespace Korvel::Hushling::FireBaseRemoteConfig {

// The remote-configuration component of the boot scene (registered when created, for the whole run). It serves
// the start-up from the built-in resources under the data directory: the game-data document "hushling-gamedata"
// and the localization document "localizations". A fetch always succeeds; there is no hosted service, environment
// configuration or download cache behind it.
class RemoteConfigController final : public Engine::Component {
public:
    Engine::Event<> OnFetchConfigStarted;
    Engine::Event<> OnGetGameDataJsonFailed;
    Engine::Event<> OnGetLocalizationDataJsonFailed;

    // Starts a fetch (raising OnFetchConfigStarted); true when the configuration is active.
    bool FetchAndActivate();
    bool IsFetched() const { return isFetched; }
    void ClearFetchConfig();
    void GetGameDataJson(const std::function<void(const std::string&)>& callback);
    void GetLocalizationJson(const std::function<void(const std::string&)>& callback);

    // The built-in resource names (editor settings).
    std::string gameDataResource = "hushling-gamedata";
    std::string localizationResource = "localizations";
    void Fields(Engine::FieldVisitor& visitor) override;

protected:
    void Awake() override;
    void OnDestroy() override { registration.Release(); }

private:
    bool isFetched = false;
    ::Korvel::Utilities::SharedContext::Registration registration;
};

}  // namespace Korvel::Hushling::FireBaseRemoteConfig
