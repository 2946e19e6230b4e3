/*
 * Writes the text for a localization key into a label and rewrites it when the language data
 * changes. Awake finds the label and subscribes to the runtime's LocalizationManager, or polls
 * each frame until one is set. The setters only store the key, the parameters or the default text
 * and then call Redraw, which rebuilds the whole text from that stored state.
 */
#include "game/core/settings/LocalizedText.h"

#include "game/core/settings/LocalizationHelper.h"
#include "game/core/settings/LocalizationManager.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/FieldVisitor.h"
#include "platform/engine/Runtime.h"

HUSHLING_REGISTER_COMPONENT(Korvel::Hushling::Localization::LocalizedText,
                            "Korvel.Hushling.Localization.LocalizedText")

namespace Korvel::Hushling::Localization {

namespace {
// A separate type from the sprite component's slot, so the two kinds of component can be given
// managers independently.
struct TextManagerSlot {
    LocalizationManager* manager = nullptr;
};
}  // namespace

LocalizationManager* LocalizedText::Manager(Engine::Runtime& runtime) {
    return runtime.Extension<TextManagerSlot>().manager;
}
void LocalizedText::SetManager(Engine::Runtime& runtime, LocalizationManager* manager) {
    runtime.Extension<TextManagerSlot>().manager = manager;
}
void LocalizedText::ClearManager(Engine::Runtime& runtime, LocalizationManager* manager) {
    auto& slot = runtime.Extension<TextManagerSlot>();
    if (slot.manager == manager)
        slot.manager = nullptr;
}

void LocalizedText::Fields(Engine::FieldVisitor& v) {
    v("localizationKey", localizationKey);
    v("defaultText", defaultText);
    v("uiText", uiText);
}

void LocalizedText::Awake() {
    // A label that was already assigned wins; the lookup on the same object is only a fallback.
    if (!uiText)
        uiText = GetComponent<Platform::Ui::Label>();
    if (auto* manager = Manager(*GetRuntime()))
        Subscribe(manager);
    else
        StartCoroutine(WaitForManager());
}

Engine::Routine LocalizedText::WaitForManager() {
    while (Manager(*GetRuntime()) == nullptr)
        co_await Engine::NextFrame{};
    // The manager is looked up again after the wait, with no suspension since the loop's check, so
    // it can't be null here.
    Subscribe(Manager(*GetRuntime()));
    Redraw();
}

void LocalizedText::Subscribe(LocalizationManager* manager) {
    // Called only while this component lives: from its Destroy call on, the id check fails.
    Engine::Ref<LocalizedText> self(this);
    subscription = manager->ConnectDataUpdated([self] {
        if (auto* alive = self.Get())
            alive->Redraw();
    });
}

void LocalizedText::Start() {
    Redraw();
}

void LocalizedText::OnDestroy() {
    subscription.Release();
}

void LocalizedText::SetLocalizedText(std::string key) {
    localizationKey = std::move(key);
    // Drops parameters left from an earlier call, which would otherwise be formatted into the new
    // key's text.
    cachedParamDetails.reset();
    Redraw();
}

// Wraps each plain string as a detail that is neither translated nor post-processed, so Redraw has
// a single kind of parameter to handle.
void LocalizedText::SetLocalizedText(std::string key, std::span<const std::string> parameters) {
    std::vector<ParameterDetails> details;
    details.reserve(parameters.size());
    for (const auto& value : parameters)
        details.push_back({value, false, {}});
    localizationKey = std::move(key);
    cachedParamDetails = std::move(details);
    Redraw();
}

void LocalizedText::SetLocalizedText(std::string key, std::span<const ParameterDetails> details) {
    localizationKey = std::move(key);
    // Copies the span, because later redraws need the details after the caller's storage may be
    // gone.
    cachedParamDetails = std::vector<ParameterDetails>(details.begin(), details.end());
    Redraw();
}

void LocalizedText::SetDefaultText(std::string text) {
    defaultText = std::move(text);
    Redraw();
}

void LocalizedText::Redraw() {
    LocalizationManager* manager = GetRuntime() != nullptr ? Manager(*GetRuntime()) : nullptr;
    Platform::Ui::Label* label = uiText.Get();
    if (manager == nullptr || label == nullptr)
        return;
    // Without a key the default text is shown as it is, with no lookup. If that is empty too, the
    // label keeps whatever it shows.
    if (localizationKey.empty()) {
        if (!defaultText.empty())
            label->SetText(defaultText);
        return;
    }
    // Leaves the label alone until there is language data; the update subscription calls Redraw
    // again later.
    if (!manager->IsLanguageDataExist())
        return;
    // An empty default is passed as no fallback at all, not as an empty one. The view points into
    // defaultText, which stays unchanged during this call.
    std::optional<std::string_view> fallback =
        defaultText.empty() ? std::nullopt : std::optional<std::string_view>(defaultText);
    std::vector<std::string> parameters;
    if (cachedParamDetails) {
        parameters.reserve(cachedParamDetails->size());
        for (const auto& detail : *cachedParamDetails) {
            std::string value = detail.ParamValue;
            // Translation comes first, so the callback receives the translated text and not the
            // key. A key with no translation becomes an empty string but still takes its place in
            // the list, keeping later parameters in position.
            if (detail.IsLocalizationKey)
                value = LocalizationHelper::GetLocalizedString(value).value_or(std::string{});
            if (detail.PostProcessCallback)
                value = detail.PostProcessCallback(value);
            parameters.push_back(std::move(value));
        }
    }
    // No stored parameters and an empty stored list are treated alike: both take the unformatted
    // lookup.
    if (!parameters.empty())
        label->SetText(manager->GetLocalizedFormattedString(localizationKey, parameters, fallback).value_or(""));
    else
        label->SetText(manager->GetLocalizedString(localizationKey, fallback));
}

}  // namespace Korvel::Hushling::Localization
