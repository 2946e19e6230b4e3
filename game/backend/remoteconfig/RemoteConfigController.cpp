#include "game/backend/remoteconfig/RemoteConfigController.h"

#include "game/core/utilities/DebugLogHelper.h"
#include "game/core/utilities/SharedContext.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/FieldVisitor.h"
#include "platform/engine/Runtime.h"
#include "platform/storage/DataFolders.h"

HUSHLING_REGISTER_COMPONENT(Korvel::Hushling::FireBaseRemoteConfig::RemoteConfigController,
                            "Korvel.Hushling.FireBaseRemoteConfig.RemoteConfigController")

namespace Korvel::Hushling::FireBaseRemoteConfig {

using Utilities::DebugLogHelper;

namespace {
std::string BuiltIn(const std::string& resource) {
    Engine::Runtime* runtime = Engine::Runtime::Current();
    Platform::Storage::DataFolders folders(Platform::Storage::DataFolders::DefaultPersistentRoot(),
                                           runtime != nullptr ? runtime->DataDirectory() : "data");
    return folders.LoadResource(resource).value_or(std::string{});
}
}  // namespace

void RemoteConfigController::Fields(Engine::FieldVisitor& v) {
    v("gameDataResource", gameDataResource);
    v("localizationResource", localizationResource);
}

void RemoteConfigController::Awake() {
    Engine::Object::DontDestroyOnLoad(gameObject());
    registration = ::Korvel::Utilities::SharedContext::Register<RemoteConfigController>(this);
}

bool RemoteConfigController::FetchAndActivate() {
    OnFetchConfigStarted.Invoke();
    isFetched = true;
    return true;
}

void RemoteConfigController::ClearFetchConfig() {
    isFetched = false;
}

void RemoteConfigController::GetGameDataJson(const std::function<void(const std::string&)>& callback) {
    std::string text = isFetched ? BuiltIn(gameDataResource) : std::string{};
    if (text.empty())
        OnGetGameDataJsonFailed.Invoke();
    callback(text);
}

void RemoteConfigController::GetLocalizationJson(const std::function<void(const std::string&)>& callback) {
    std::string text = BuiltIn(localizationResource);
    if (text.empty())
        OnGetLocalizationDataJsonFailed.Invoke();
    callback(text);
}

}  // namespace Korvel::Hushling::FireBaseRemoteConfig
