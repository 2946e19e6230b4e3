#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "game/core/settings/LocalizationDocument.h"
#include "platform/engine/Event.h"

namespace Korvel::Hushling::Localization {

class LocalizedController;

// The two tables of the chosen language: the current one (from the downloaded document) and the fallback one
// (from the built-in document), and the lookups over them. Owned by its LocalizedController. Main thread only.
class LocalizationManager {
public:
    explicit LocalizationManager(LocalizedController* owner) : localizedController(owner) {}
    LocalizationManager(const LocalizationManager&) = delete;
    LocalizationManager& operator=(const LocalizationManager&) = delete;

    // When set, lookups skip the current table.
    bool IsForcedToUseFallbackData = false;

    // The current table's text; else the fallback table's; else `defaultText`; else "[!]" and the key.
    std::string GetLocalizedString(std::string_view key, std::optional<std::string_view> defaultText) const;
    // One table only (the current one, or the fallback when there is no current one or the switch is on): its
    // text formatted with `parameters`; `defaultText` (nullopt when none) when there is no table or it lacks the
    // key. A text that fails to format is logged and returned unformatted. The text is the format; parameters
    // are inserted as they are.
    std::optional<std::string> GetLocalizedFormattedString(std::string_view key,
                                                           std::span<const std::string> parameters,
                                                           std::optional<std::string_view> defaultText) const;

    // Install a table and raise DataUpdated.
    void SetData(LocalizationTable table);
    void SetFallback(LocalizationTable table);

    // Called after either table is replaced. What a listener throws is caught and logged; the others still run.
    [[nodiscard]] Engine::Event<>::Connection ConnectDataUpdated(std::function<void()> listener);
    size_t DataUpdatedListenerCount() const { return dataUpdated.Count(); }

    std::string LatestSetLanguage() const;
    bool IsLanguageDataExist() const { return languageData.has_value() || fallbackData.has_value(); }
    const LocalizationTable* LanguageData() const { return languageData ? &*languageData : nullptr; }
    const LocalizationTable* FallbackData() const { return fallbackData ? &*fallbackData : nullptr; }

private:
    void RaiseDataUpdated();
    LocalizedController* localizedController;
    std::optional<LocalizationTable> languageData;
    std::optional<LocalizationTable> fallbackData;
    Engine::Event<> dataUpdated;
};

}  // namespace Korvel::Hushling::Localization
