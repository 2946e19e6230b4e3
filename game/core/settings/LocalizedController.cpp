#include "game/core/settings/LocalizedController.h"

#include "game/core/settings/PlayerPrefs.h"
#include "game/core/utilities/SharedContext.h"
#include "platform/engine/ComponentRegistry.h"

HUSHLING_REGISTER_COMPONENT(Korvel::Hushling::Settings::LocalizedController,
                            "Korvel.Hushling.Localization.LocalizedController")

namespace Korvel::Hushling::Settings {

using ::Korvel::Utilities::SharedContext;

void LocalizedController::Awake() {
    registration = SharedContext::Register<LocalizedController>(this);
}

void LocalizedController::OnDestroy() {
    registration.Release();
}

void LocalizationHelper::SetLanguage(const std::string& language) {
    if (auto* controller = SharedContext::Get<LocalizedController>())
        controller->SetLanguage(language);
}

std::string LocalizationHelper::GetLocalSavedLanguage() {
    return PlayerPrefs::GetString("language", "EN");
}

}  // namespace Korvel::Hushling::Settings
