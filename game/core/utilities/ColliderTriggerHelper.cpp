/*
 * Connects the bookkeeping to the events: unwatched objects raise nothing, because the event is
 * raised from the callback; the tag handed back is not used.
 */
#include "game/core/utilities/ColliderTriggerHelper.h"

namespace Korvel::Hushling::Utilities {

void ColliderTriggerHelper::Entered(Engine::GameObject* object) {
    std::string tag;
    OnEnter(object, tag, [this](Engine::GameObject* o) { RaiseTriggerEntered(o); });
}

void ColliderTriggerHelper::Exited(Engine::GameObject* object) {
    std::string tag;
    OnExit(object, tag, [this](Engine::GameObject* o) { RaiseTriggerExited(o); });
}

}  // namespace Korvel::Hushling::Utilities
