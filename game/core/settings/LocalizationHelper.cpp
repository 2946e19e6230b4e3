/*
 * Gives callers static functions for switching the language, looking up texts and putting a
 * localized text on an object. Each call finds its controller or manager through SharedContext, so
 * nothing is held between calls, and a call made before they are registered logs an error and
 * returns. The setters for objects and labels meet in FindText, which yields the LocalizedText to
 * work on or null after logging the reason.
 */
#include "game/core/settings/LocalizationHelper.h"

#include <vector>

#include "game/backend/userdata/UserDataLocalModels.h"
#include "game/core/settings/CompositeFormat.h"
#include "game/core/settings/LocalizedController.h"
#include "game/core/settings/LocalizedText.h"
#include "game/core/utilities/DebugLogHelper.h"
#include "platform/engine/GameObject.h"
#include "platform/ui/Label.h"

namespace Korvel::Hushling::Localization {

using ::Korvel::Utilities::SharedContext;
using Utilities::DebugLogHelper;

namespace {
// Accepts null so that the error lines can name a target that may be missing.
std::string NameOf(Engine::GameObject* target) {
    return target != nullptr ? "\"" + target->name() + "\"" : "(none)";
}

// The object's LocalizedText, or null with the error lines written; adds one when `add` is set.
LocalizedText* FindText(Engine::GameObject* target, std::string_view key, bool add) {
    if (target == nullptr || key.empty()) {
        DebugLogHelper::LogError("LocalizationHelper: cannot set the localized text of " + NameOf(target) +
                                 " to the key \"" + std::string(key) + "\"");
        return nullptr;
    }
    if (auto* found = target->GetComponent<LocalizedText>())
        return found;
    // Logged whether or not a component is then added, so an object set up without one shows in
    // the log even when the call succeeds.
    DebugLogHelper::LogError("LocalizationHelper: " + NameOf(target) + " has no LocalizedText");
    if (!add)
        return nullptr;
    auto* added = target->AddComponent<LocalizedText>();
    // The object's own label is used only if the new component has none yet. If it still has none
    // afterwards, there is nothing to show the text on and the caller gets null.
    if (added != nullptr && added->UiText() == nullptr)
        added->SetUItext(target->GetComponent<Platform::Ui::Label>());
    if (added == nullptr || added->UiText() == nullptr) {
        DebugLogHelper::LogError("LocalizationHelper: " + NameOf(target) + " has no text label to localize");
        return nullptr;
    }
    return added;
}
}  // namespace

void LocalizationHelper::SetLanguage(const std::string& language) {
    if (language.empty()) {
        DebugLogHelper::LogError("LocalizationHelper: language cannot be null or empty for ChangeLanguage();");
        return;
    }
    auto* controller = SharedContext::Get<LocalizedController>();
    if (controller == nullptr) {
        DebugLogHelper::LogError("LocalizationHelper: LocalizedController is null, fail to ChangeLanguage().");
        return;
    }
    // The current table may arrive on a later frame, or be parked behind a running load, while the
    // fallback table is replaced before this call returns. Until the document arrives, lookups
    // still prefer the current table installed earlier.
    controller->SetLocalizationData(language);
    controller->SetFallbackLocalization(language);
}

std::optional<std::string> LocalizationHelper::GetLocalizedString(std::string_view key,
                                                                  std::span<const std::string> parameters) {
    auto* manager = SharedContext::Get<LocalizationManager>();
    if (manager == nullptr) {
        DebugLogHelper::LogError("LocalizationHelper: LocalizationManager is null, fail to GetLocalizedText().");
        return std::nullopt;
    }
    // The two lookups treat a missing key differently: the plain one goes on to the fallback table
    // and ends with "[!]" and the key, while the formatted one searches a single table and gives
    // nullopt. Without parameters, placeholders such as {0} stay in the text as written.
    if (!parameters.empty())
        return manager->GetLocalizedFormattedString(key, parameters, std::nullopt);
    return manager->GetLocalizedString(key, std::nullopt);
}

void LocalizationHelper::SetLocalizedText(Engine::GameObject* target, std::string_view key,
                                          std::span<const std::string> parameters) {
    if (auto* text = FindText(target, key, true))
        text->SetLocalizedText(std::string(key), parameters);
}

void LocalizationHelper::SetLocalizedText(Platform::Ui::Label* label, std::string_view key,
                                          std::span<const std::string> parameters) {
    // A null label becomes a null target, which FindText logs and rejects.
    SetLocalizedText(label != nullptr ? label->gameObject() : nullptr, key, parameters);
}

void LocalizationHelper::SetLocalizedText(Engine::GameObject* target, std::string_view key,
                                          std::span<const ParameterDetails> details) {
    // Passing false means the component must already be on the object.
    if (auto* text = FindText(target, key, false))
        text->SetLocalizedText(std::string(key), details);
}

void LocalizationHelper::SetLocalizedText(Platform::Ui::Label* label, std::string_view key,
                                          std::span<const ParameterDetails> details) {
    SetLocalizedText(label != nullptr ? label->gameObject() : nullptr, key, details);
}

std::string LocalizationHelper::GetStringWithCommaFromIntNumber(int number) {
    std::string out, error;
    FormatArgument argument = static_cast<int64_t>(number);
    // The single argument is passed as a span of length one over the local above, which outlives
    // the call.
    CompositeFormat::Format("{0:n0}", std::span<const FormatArgument>(&argument, 1), out, error);
    return out;
}

std::string LocalizationHelper::GetLocalSavedLanguage() {
    std::string saved = UserData::UserDataGameSettingModel::GetLocalSavedLanguage();
    // The saved value is checked here because a code outside the list would make
    // JsonToLocalDictionary refuse the document, leaving no table to install.
    if (LanguageContentModel::IsLanguage(saved))
        return saved;
    DebugLogHelper::LogError("LocalizationHelper: the saved language \"" + saved +
                             "\" is not one of EN, TH, CN, JP, KR; using \"EN\"");
    return "EN";
}

}  // namespace Korvel::Hushling::Localization
