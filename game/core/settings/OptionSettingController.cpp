#include "game/core/settings/OptionSettingController.h"

#include "game/core/settings/LocalizedController.h"

namespace Korvel::Hushling::Settings {

std::string OptionSettingController::GetLanguageSetting() const {
    return LocalizationHelper::GetLocalSavedLanguage();
}

}  // namespace Korvel::Hushling::Settings
