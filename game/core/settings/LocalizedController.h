#pragma once

#include <string>

#include "game/core/utilities/SharedContext.h"
#include "platform/engine/Component.h"

namespace Korvel::Hushling::Settings {

// The boot scene's localization component: registers itself when created and removes itself when destroyed. It
// keeps the current language; it holds no tables of texts.
class LocalizedController final : public Engine::Component {
public:
    const std::string& CurrentLanguage() const { return language; }
    void SetLanguage(std::string value) { language = std::move(value); }

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    std::string language = "EN";
    ::Korvel::Utilities::SharedContext::Registration registration;
};

class LocalizationHelper {
public:
    static void SetLanguage(const std::string& language);
    // The preference "language", or "EN" when absent.
    static std::string GetLocalSavedLanguage();
};

}  // namespace Korvel::Hushling::Settings
