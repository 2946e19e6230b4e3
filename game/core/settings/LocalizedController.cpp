/*
 * Owns the LocalizationManager and fills its two tables: the current one from a document delivered
 * through a callback, the fallback one from a built-in resource read on the spot.
 * SetLocalizationData starts a load, OnDocumentText ends it and installs the table, and Update
 * issues a request that was parked in between. isSettingLocalization is the gate between them, so
 * every path that ends a load has to clear it. Awake has to run first, as it creates the manager
 * that both installs use.
 */
#include "game/core/settings/LocalizedController.h"

#include "game/backend/remoteconfig/RemoteConfigController.h"
#include "game/core/settings/LocalizedSprite.h"
#include "game/core/settings/LocalizedText.h"
#include "game/core/utilities/DebugLogHelper.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/FieldVisitor.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Runtime.h"
#include "platform/storage/DataFolders.h"

HUSHLING_REGISTER_COMPONENT(Korvel::Hushling::Localization::LocalizedController,
                            "Korvel.Hushling.Localization.LocalizedController")

namespace Korvel::Hushling::Localization {

using ::Korvel::Utilities::SharedContext;
using Utilities::DebugLogHelper;

LocalizedController::~LocalizedController() = default;

void LocalizedController::Fields(Engine::FieldVisitor& v) {
    v("fallbackResource", fallbackResource);
}

void LocalizedController::Awake() {
    Engine::Object::DontDestroyOnLoad(gameObject());
    latestSetLanguage = LocalizationHelper::GetLocalSavedLanguage();
    // Made after the saved language is read, since the manager answers LatestSetLanguage through
    // this component, and before the registrations and SetFallbackLocalization, which use it.
    localizationManager = std::make_unique<LocalizationManager>(this);
    registration = SharedContext::Register<LocalizedController>(this);
    managerRegistration = SharedContext::Register<LocalizationManager>(localizationManager.get());
    LocalizedText::SetManager(*GetRuntime(), localizationManager.get());
    LocalizedSprite::SetManager(*GetRuntime(), localizationManager.get());
    SetFallbackLocalization(latestSetLanguage);
    isInitialized = true;
}

void LocalizedController::OnDestroy() {
    // If Awake did not finish, there may be no manager or registration to withdraw.
    if (!isInitialized)
        return;
    registration.Release();
    managerRegistration.Release();
    // The manager is still alive here, as it is destroyed with this component, so texts and
    // sprites let go of it before the pointer dangles.
    LocalizedText::ClearManager(*GetRuntime(), localizationManager.get());
    LocalizedSprite::ClearManager(*GetRuntime(), localizationManager.get());
}

void LocalizedController::SetLocalizationData(const std::string& language) {
    if (language.empty()) {
        DebugLogHelper::LogError("Language to set cannot be null or empty.");
        return;
    }
    // With TH loading, a request for CN and then one for JP leave only JP parked.
    // latestSetLanguage stays TH until Update issues it.
    if (isSettingLocalization) {
        languageWaitingToBeSet = language;
        return;
    }
    latestSetLanguage = language;
    // Set before the source is called, because the text may be delivered within that call and
    // OnDocumentText clears the flag; set afterwards, it would stay on and block later loads.
    isSettingLocalization = true;
    // The text may come back on a later frame, after this component is gone.
    Engine::Ref<LocalizedController> self(this);
    auto deliver = [self, language](const std::string& text) {
        if (auto* alive = self.Get())
            alive->OnDocumentText(language, text);
    };
    if (documentSource) {
        documentSource(deliver);
        return;
    }
    if (auto* remote = SharedContext::Get<FireBaseRemoteConfig::RemoteConfigController>()) {
        remote->GetLocalizationJson(deliver);
        return;
    }
    DebugLogHelper::LogError("LocalizedController: no RemoteConfigController, the current table stays");
    // No callback will come on this path, so the gate is opened here.
    isSettingLocalization = false;
}

void LocalizedController::OnDocumentText(const std::string& language, const std::string& text) {
    // Cleared before the early returns, so an empty or unusable document also lets a parked
    // request go ahead.
    isSettingLocalization = false;
    if (text.empty())
        return;
    LocalizationTable table;
    std::string error;
    if (!LocalizationDocument::JsonToLocalDictionary(text, language, table, error)) {
        DebugLogHelper::LogError("LocalizedController: the downloaded localization is not used: " + error);
        return;
    }
    localizationManager->SetData(std::move(table));
}

void LocalizedController::Update() {
    if (languageWaitingToBeSet && !isSettingLocalization) {
        std::string parked = std::move(*languageWaitingToBeSet);
        // Cleared before the call, so that a request parked while it runs is not wiped out. The
        // move alone would leave the optional engaged, and the load would be issued again.
        languageWaitingToBeSet.reset();
        SetLocalizationData(parked);
    }
}

// Runs to the end within the call and does not touch the gate or latestSetLanguage, so it can be
// used while a document is loading.
void LocalizedController::SetFallbackLocalization(const std::string& language) {
    Engine::Runtime* runtime = GetRuntime();
    std::string loadError;
    Platform::Storage::DataFolders folders(
        Platform::Storage::DataFolders::DefaultPersistentRoot(), runtime != nullptr ? runtime->DataDirectory() : "data",
        [&loadError](std::string_view message) { loadError = std::string(message); });
    std::optional<std::string> text = folders.LoadResource(fallbackResource);
    if (!text) {
        // loadError holds the last message reported while loading; if there was none, the line
        // names the resource instead.
        DebugLogHelper::LogError("Fail to load and set fallback localization. Message: " +
                                 (loadError.empty() ? "no built-in resource \"" + fallbackResource + "\"" : loadError));
        return;
    }
    LocalizationTable table;
    std::string error;
    if (!LocalizationDocument::JsonToLocalDictionary(*text, language, table, error)) {
        DebugLogHelper::LogError("Fail to load and set fallback localization. Message: " + error);
        return;
    }
    localizationManager->SetFallback(std::move(table));
}

}  // namespace Korvel::Hushling::Localization
