#pragma once

#include <string>
#include <vector>

#include "game/core/utilities/SharedContext.h"
#include "platform/engine/Component.h"

namespace Korvel::Hushling::EngineServicesHub {

// Per-run state of the analytics (cleared on the root's pre-restart event).
struct HushlingAnalyticsManager {
    bool IsNewUser = false;
};

// The single sender of analytics events (registered while it exists). This first form records the events it is
// asked to send and logs them; the analytics issue sends them through the analytics service.
class HushlingAnalyticsHandler final : public Engine::Component {
public:
    void SendAccountLogin(const std::string& loginType, bool isAutoLogin);
    void SendRegisterCompleteLogin(bool isNewUser, const std::string& loginType);

    HushlingAnalyticsManager& Manager() { return manager; }
    const std::vector<std::string>& SentEvents() const { return sent; }

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    HushlingAnalyticsManager manager;
    std::vector<std::string> sent;
    ::Korvel::Utilities::SharedContext::Registration registration;
};

}  // namespace Korvel::Hushling::EngineServicesHub
