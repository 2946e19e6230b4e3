#pragma once

#include <functional>
#include <memory>
#include <utility>

#include "platform/engine/Event.h"

namespace Korvel::Hushling::GameMode {

// Turns a single callback field (`std::function`) into a multicast event that several subscribers can join and
// leave safely, also from inside a call: the field is wrapped once by a hub that calls what the field held before
// and then the hub's event. Subscribers never reassign the field again, so leaving during a call cannot destroy
// the callable that is running.
template <class... Args>
struct CallbackHub {
    std::function<void(Args...)> previous;
    std::shared_ptr<Engine::Event<Args...>> event;

    void operator()(Args... args) const {
        if (previous)
            previous(args...);
        event->Invoke(args...);
    }
};

// The event behind `field`, installing the hub on first use. The event lives as long as the field holds the hub.
template <class... Args>
Engine::Event<Args...>& HubOf(std::function<void(Args...)>& field) {
    if (auto* hub = field.template target<CallbackHub<Args...>>())
        return *hub->event;
    CallbackHub<Args...> hub{std::move(field), std::make_shared<Engine::Event<Args...>>()};
    auto event = hub.event;
    field = std::move(hub);
    return *event;
}

}  // namespace Korvel::Hushling::GameMode
