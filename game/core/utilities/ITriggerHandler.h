#pragma once

#include <functional>

#include "platform/engine/Event.h"

namespace Korvel::Engine {
class GameObject;
}

namespace Korvel::Hushling::Utilities {

// Something that reports the scene objects entering and leaving a trigger volume. Subscribers add and remove
// themselves through each event's Subscribe and Unsubscribe.
class ITriggerHandler {
public:
    using TriggerHandler = std::function<void(Engine::GameObject* latestObject)>;

    virtual ~ITriggerHandler() = default;
    virtual Engine::Event<Engine::GameObject*>& TriggerEntered() = 0;
    virtual Engine::Event<Engine::GameObject*>& TriggerStaying() = 0;
    virtual Engine::Event<Engine::GameObject*>& TriggerExited() = 0;
};

}  // namespace Korvel::Hushling::Utilities
