#pragma once

#include "game/core/utilities/CountdownTimer.h"

namespace Korvel::Hushling::Utilities {

class INetworkClock;

// A CountdownTimer on the room's shared network clock (a double taken as float), so every client of a match
// counts to the same instant. The clock is the one set here, else the INetworkClock registered in the
// SharedContext, else the engine's time since start (single player).
class PhotonCountdownTimer : public CountdownTimer {
public:
    // Not owned; must outlive the timer (or be reset to null first).
    void SetClock(const INetworkClock* clock) { networkClock = clock; }

protected:
    float currentTime() override;

private:
    const INetworkClock* networkClock = nullptr;
};

}  // namespace Korvel::Hushling::Utilities
