#pragma once

#include "game/core/utilities/ColliderHelper.h"
#include "game/core/utilities/ITriggerHandler.h"

namespace Korvel::Hushling::Utilities {

// A ColliderHelper that reports what its bookkeeping takes in and lets go. TriggerStaying is never raised: the stay
// callbacks do nothing.
class ColliderTriggerHelper : public ColliderHelper, public ITriggerHandler {
public:
    Engine::Event<Engine::GameObject*>& TriggerEntered() override { return entered; }
    Engine::Event<Engine::GameObject*>& TriggerStaying() override { return staying; }
    Engine::Event<Engine::GameObject*>& TriggerExited() override { return exited; }

protected:
    void RaiseTriggerEntered(Engine::GameObject* object) { entered.Invoke(object); }
    void RaiseTriggerStaying(Engine::GameObject* object) { staying.Invoke(object); }
    void RaiseTriggerExited(Engine::GameObject* object) { exited.Invoke(object); }

    void Entered(Engine::GameObject* object);
    void Exited(Engine::GameObject* object);

private:
    Engine::Event<Engine::GameObject*> entered;
    Engine::Event<Engine::GameObject*> staying;
    Engine::Event<Engine::GameObject*> exited;
};

}  // namespace Korvel::Hushling::Utilities
