#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <utility>

#include "platform/engine/Log.h"
#include "platform/rooms/RoomTypes.h"

namespace Korvel::Hushling::Network {

// The remote calls of one endpoint (a player or booster agent) that arrive while it is still setting up: held in
// arrival order, at most `limit` of them, and applied once it is wired. Refusals, of a held call or of one the
// endpoint judges, are counted and logged with the sender. Main thread only.
class HeldRemoteCalls {
public:
    using RemoteCall = Platform::Rooms::RemoteCall;

    HeldRemoteCalls(std::string endpoint, std::size_t limit) : endpoint(std::move(endpoint)), limit(limit) {}

    // Holds the call; past the limit it is refused for `whyFull`.
    void Hold(const RemoteCall& call, const std::string& whyFull) {
        if (held.size() >= limit)
            return Refuse(call, whyFull);
        held.push_back(call);
    }
    // Applies the held calls in arrival order while `goOn()` holds (the endpoint may go away under a call).
    template <class Apply, class GoOn>
    void Release(Apply&& apply, GoOn&& goOn) {
        while (!held.empty() && goOn()) {
            RemoteCall call = std::move(held.front());
            held.pop_front();
            apply(call);
        }
    }
    void Refuse(const RemoteCall& call, const std::string& why) {
        ++refused;
        Engine::Log::Warning(endpoint + ": dropped " + call.method + " from actor " + std::to_string(call.senderActor) +
                             " on view " + std::to_string(call.viewId) + ": " + why);
    }
    void Clear() { held.clear(); }
    std::size_t Size() const { return held.size(); }
    int RefusedCount() const { return refused; }

private:
    std::string endpoint;
    std::size_t limit;
    std::deque<RemoteCall> held;
    int refused = 0;
};

}  // namespace Korvel::Hushling::Network
