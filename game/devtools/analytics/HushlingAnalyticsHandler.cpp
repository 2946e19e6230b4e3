#include "game/devtools/analytics/HushlingAnalyticsHandler.h"

#include "game/core/utilities/DebugLogHelper.h"
#include "game/core/utilities/SharedContext.h"
#include "platform/engine/ComponentRegistry.h"

HUSHLING_REGISTER_COMPONENT(Korvel::Hushling::EngineServicesHub::HushlingAnalyticsHandler,
                            "Korvel.Hushling.EngineServicesHub.HushlingAnalyticsHandler")

namespace Korvel::Hushling::EngineServicesHub {

using ::Korvel::Utilities::SharedContext;

void HushlingAnalyticsHandler::Awake() {
    Engine::Object::DontDestroyOnLoad(gameObject());
    registration = SharedContext::Register<HushlingAnalyticsHandler>(this);
}

void HushlingAnalyticsHandler::OnDestroy() {
    registration.Release();
}

void HushlingAnalyticsHandler::SendAccountLogin(const std::string& loginType, bool isAutoLogin) {
    sent.push_back("Account_logIn " + loginType + (isAutoLogin ? " auto" : " manual"));
    Utilities::DebugLogHelper::Log("[HushlingAnalyticsHandler] SendAccountLogin : " + sent.back());
}

void HushlingAnalyticsHandler::SendRegisterCompleteLogin(bool isNewUser, const std::string& loginType) {
    sent.push_back("Register_Complete_logIn " + loginType + (isNewUser ? " new" : " existing"));
    Utilities::DebugLogHelper::Log("[HushlingAnalyticsHandler] SendRegisterCompleteLogin : " + sent.back());
}

}  // namespace Korvel::Hushling::EngineServicesHub
