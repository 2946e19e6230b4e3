/*
 * Turns trigger entries reported by the collider helper into a callback that carries the marker's
 * ID, owner and source. Subscribe attaches the handler at most once, and destruction goes through
 * Unsubscribe, so the helper is not left calling a destroyed marker.
 */
#include "game/stage/clues/StaticMarker.h"

#include "game/core/utilities/ColliderTrigger3DHelper.h"
#include "game/stage/clues/IClueMarkerHandler.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/FieldVisitor.h"
#include "platform/engine/GameObject.h"

namespace Korvel::Hushling::Stage {

HUSHLING_REGISTER_COMPONENT(StaticMarker, "Korvel.Hushling.Stage.StaticMarker")

void StaticMarker::Fields(Engine::FieldVisitor& visitor) {
    BaseMarker::Fields(visitor);
    visitor("colliderHelper", colliderHelper);
}

void StaticMarker::Subscribe() {
    BaseMarker::Subscribe();
    if (auto* helper = colliderHelper.Get(); helper != nullptr && !triggerSubscribed) {
        helper->TriggerEntered().Subscribe(this, &StaticMarker::OnTriggerEntered);
        triggerSubscribed = true;
    }
}

void StaticMarker::Unsubscribe() {
    BaseMarker::Unsubscribe();
    if (!triggerSubscribed)
        return;
    // Cleared even when the helper is already gone, so a later Subscribe can attach again.
    triggerSubscribed = false;
    if (auto* helper = colliderHelper.Get())
        helper->TriggerEntered().Unsubscribe(this, &StaticMarker::OnTriggerEntered);
}

void StaticMarker::OnTriggerEntered(Engine::GameObject* object) {
    if (object == nullptr)
        return;
    auto* handler = object->GetComponent<IClueMarkerHandler>();
    // The callback is tested last because calling an empty std::function throws.
    if (handler != nullptr && handler->IsAffectWithMarker() && onTriggeredCallback)
        onTriggeredCallback(ID, OwnerId, SourceId);
}

void StaticMarker::OnDestroy() {
    Unsubscribe();
}

}  // namespace Korvel::Hushling::Stage
