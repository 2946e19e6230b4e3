#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "game/core/settings/LocalizationHelper.h"
#include "game/core/settings/LocalizationManager.h"
#include "game/core/utilities/SharedContext.h"
#include "platform/engine/Component.h"

namespace Korvel::Hushling::Localization {

// The boot scene's localization component, kept across scene loads. When created it takes the saved language,
// makes its LocalizationManager, registers both, hands the manager to LocalizedText and LocalizedSprite and
// installs the built-in table of that language before anything is drawn. One load of the current table runs at a
// time: a request that arrives meanwhile is parked (a later one replaces it) and issued on the first frame after
// the load ends. Main thread only.
class LocalizedController final : public Engine::Component {
public:
    // Delivers the current document's text to its callback, now or on a later frame; an empty text when there is
    // none. The default asks the registered RemoteConfigController.
    using DocumentSource = std::function<void(std::function<void(const std::string&)>)>;

    ~LocalizedController() override;

    void Fields(Engine::FieldVisitor& visitor) override;

    void SetLocalizationData(const std::string& language);
    // Reads the built-in document and installs its table of `language`; on any error the fallback table stays.
    void SetFallbackLocalization(const std::string& language);

    const std::string& LatestSetLanguage() const { return latestSetLanguage; }
    LocalizationManager* Manager() const { return localizationManager.get(); }
    bool IsInitialized() const { return isInitialized; }
    bool IsSettingLocalization() const { return isSettingLocalization; }
    const std::optional<std::string>& LanguageWaitingToBeSet() const { return languageWaitingToBeSet; }

    void SetDocumentSource(DocumentSource source) { documentSource = std::move(source); }

protected:
    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    void OnDocumentText(const std::string& language, const std::string& text);

    std::string fallbackResource = "localizations";
    std::unique_ptr<LocalizationManager> localizationManager;
    std::optional<std::string> languageWaitingToBeSet;
    std::string latestSetLanguage = "EN";
    bool isInitialized = false;
    bool isSettingLocalization = false;
    DocumentSource documentSource;
    ::Korvel::Utilities::SharedContext::Registration registration;
    ::Korvel::Utilities::SharedContext::Registration managerRegistration;
};

}  // namespace Korvel::Hushling::Localization
