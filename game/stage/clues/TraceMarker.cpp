/*
 * Copies the target's position to the marker on each Update, and leaves the marker at its last
 * position once the target is gone.
 */
#include "game/stage/clues/TraceMarker.h"

#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Transform.h"

namespace Korvel::Hushling::Stage {

HUSHLING_REGISTER_COMPONENT(TraceMarker, "Korvel.Hushling.Stage.TraceMarker")

void TraceMarker::SetTarget(Engine::Transform* value) {
    // A null value clears the reference, which stops the following.
    target.Reset(value != nullptr ? value->gameObject() : nullptr);
}

Engine::Transform* TraceMarker::Target() const {
    auto* object = target.Get();
    return object != nullptr ? &object->transform() : nullptr;
}

void TraceMarker::Update() {
    Follow();
}

void TraceMarker::Follow() {
    if (auto* followed = target.Get())
        SetPosition(followed->transform().position());
}

}  // namespace Korvel::Hushling::Stage
