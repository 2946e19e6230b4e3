/*
 * Chooses the time source anew at each reading, so a clock registered later is picked up.
 */
#include "game/core/utilities/PhotonCountdownTimer.h"

#include "game/core/utilities/INetworkClock.h"
#include "game/core/utilities/SharedContext.h"
#include "platform/engine/Time.h"

namespace Korvel::Hushling::Utilities {

float PhotonCountdownTimer::currentTime() {
    const INetworkClock* clock = networkClock;
    if (clock == nullptr)
        clock = Korvel::Utilities::SharedContext::Get<INetworkClock>();
    // A float near 100000 seconds moves in steps of about 0.008.
    if (clock != nullptr)
        return static_cast<float>(clock->GetNetworkTime());
    return Engine::Time::time();
}

}  // namespace Korvel::Hushling::Utilities
