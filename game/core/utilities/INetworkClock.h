#pragma once

namespace Korvel::Hushling::Utilities {

// The room service's shared clock: seconds on one time line for every client of a room (a small epoch, so float
// seconds keep millisecond resolution). The room layer registers its clock in the SharedContext under this
// interface; until then the network timers fall back to the engine's time since start.
class INetworkClock {
public:
    virtual ~INetworkClock() = default;
    virtual double GetNetworkTime() const = 0;
};

}  // namespace Korvel::Hushling::Utilities
