/*
 * Keeps the current and the fallback table, answers lookups over them and tells listeners when
 * either is replaced. Lookups return copies, so a text stays valid after its table is gone.
 * Changing IsForcedToUseFallbackData raises no event; listeners hear only of SetData and
 * SetFallback.
 */
#include "game/core/settings/LocalizationManager.h"

#include <exception>

#include "game/core/settings/CompositeFormat.h"
#include "game/core/settings/LocalizedController.h"
#include "game/core/utilities/DebugLogHelper.h"

namespace Korvel::Hushling::Localization {

using Utilities::DebugLogHelper;

std::string LocalizationManager::GetLocalizedString(std::string_view key,
                                                    std::optional<std::string_view> defaultText) const {
    // An entry with an empty text counts as found, so it is returned as it is and the fallback
    // table is not asked.
    if (languageData && !IsForcedToUseFallbackData)
        if (auto it = languageData->find(key); it != languageData->end())
            return it->second;
    if (fallbackData)
        if (auto it = fallbackData->find(key); it != fallbackData->end())
            return it->second;
    if (defaultText)
        return std::string(*defaultText);
    return "[!]" + std::string(key);
}

std::optional<std::string> LocalizationManager::GetLocalizedFormattedString(
    std::string_view key, std::span<const std::string> parameters, std::optional<std::string_view> defaultText) const {
    auto fallback = [&]() -> std::optional<std::string> {
        return defaultText ? std::optional<std::string>(std::string(*defaultText)) : std::nullopt;
    };
    // The table is chosen as a whole before the key is looked up. With both tables present and the
    // switch off, a key that only the fallback table has gives defaultText.
    const LocalizationTable* table = nullptr;
    if (languageData && !IsForcedToUseFallbackData)
        table = &*languageData;
    else if (fallbackData)
        table = &*fallbackData;
    if (table == nullptr)
        return fallback();
    auto it = table->find(key);
    if (it == table->end())
        return fallback();
    std::string formatted, error;
    if (!CompositeFormat::Format(it->second, parameters, formatted, error)) {
        DebugLogHelper::LogError("LocalizationManager: fail to do string.Format() with an exception: " + error +
                                 ", no parameter will be applied.");
        return it->second;
    }
    return formatted;
}

void LocalizationManager::SetData(LocalizationTable table) {
    // The table is replaced before the event is raised, so a listener that looks up its text again
    // gets the new one.
    languageData = std::move(table);
    RaiseDataUpdated();
}

void LocalizationManager::SetFallback(LocalizationTable table) {
    fallbackData = std::move(table);
    RaiseDataUpdated();
}

Engine::Event<>::Connection LocalizationManager::ConnectDataUpdated(std::function<void()> listener) {
    // The listener is wrapped so that an exception ends here and does not leave Invoke, which
    // would cut off the remaining listeners and reach the caller of SetData or SetFallback.
    return dataUpdated.Connect([listener = std::move(listener)]() {
        try {
            listener();
        } catch (const std::exception& e) {
            DebugLogHelper::LogError(std::string("Exception while invoking DataUpdated action! ") + e.what());
        } catch (...) {
            DebugLogHelper::LogError("Exception while invoking DataUpdated action! (unknown error)");
        }
    });
}

void LocalizationManager::RaiseDataUpdated() {
    dataUpdated.Invoke();
}

std::string LocalizationManager::LatestSetLanguage() const {
    return localizedController != nullptr ? localizedController->LatestSetLanguage() : std::string("EN");
}

}  // namespace Korvel::Hushling::Localization
