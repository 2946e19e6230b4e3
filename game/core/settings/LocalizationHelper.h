#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "game/core/settings/ParameterDetails.h"

namespace Korvel::Engine {
class GameObject;
}
namespace Korvel::Platform::Ui {
class Label;
}

namespace Korvel::Hushling::Localization {

// The static entry points of the localization, through the current runtime's registered controller and manager.
// Failures write their error line and return; nothing throws.
class LocalizationHelper {
public:
    // Loads both tables of `language`: the current one, then the fallback one.
    static void SetLanguage(const std::string& language);
    // The plain lookup (no parameters) or the formatted one, with no default text; nullopt without a manager
    // (or, formatted, without the key in the chosen table).
    static std::optional<std::string> GetLocalizedString(std::string_view key,
                                                         std::span<const std::string> parameters = {});
    // The object's LocalizedText shows `key` with `parameters`; one is added (with the object's label) when
    // missing.
    static void SetLocalizedText(Engine::GameObject* target, std::string_view key,
                                 std::span<const std::string> parameters = {});
    static void SetLocalizedText(Platform::Ui::Label* label, std::string_view key,
                                 std::span<const std::string> parameters = {});
    // The same with parameter details; a missing LocalizedText is an error and nothing is added.
    static void SetLocalizedText(Engine::GameObject* target, std::string_view key,
                                 std::span<const ParameterDetails> details);
    static void SetLocalizedText(Platform::Ui::Label* label, std::string_view key,
                                 std::span<const ParameterDetails> details);
    // "1,234,567": group separators, no decimals, whatever the language.
    static std::string GetStringWithCommaFromIntNumber(int number);
    // The preference "language" when it is one of the document's codes, else "EN" (an unknown code is logged).
    static std::string GetLocalSavedLanguage();
};

}  // namespace Korvel::Hushling::Localization
