/*
 * Runs frame-stepped routines on a chosen component or, failing that, on one helper object that
 * outlives scene loads. Play, Stop and Restart all pick the host through HostFor, so a handle has
 * to be stopped with the same source it was played with. Dispose raises a flag that makes Play
 * return an empty handle, while Stop goes on working until the component is destroyed.
 */
#include "game/core/utilities/CoroutineHelper.h"

#include "game/core/utilities/SharedContext.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/GameObject.h"

namespace Korvel::Hushling::Utilities {

HUSHLING_REGISTER_COMPONENT(CoroutineHelper, "Korvel.Hushling.Utilities.CoroutineHelper");

CoroutineHelper* CoroutineHelper::Get() {
    return Korvel::Utilities::SharedContext::Get<CoroutineHelper>();
}

void CoroutineHelper::Awake() {
    isDestroying = false;
    Object::DontDestroyOnLoad(gameObject());
    registration = Korvel::Utilities::SharedContext::Register<CoroutineHelper>(this);
}

Engine::Component* CoroutineHelper::HostFor(Engine::Component* source) {
    return source != nullptr && !source->IsDestroyed() ? source : this;
}

Engine::RoutineHandle CoroutineHelper::Play(Engine::Routine routine, Engine::Component* source) {
    if (isDestroying || IsDestroyed() || !routine)
        return {};
    return HostFor(source)->StartCoroutine(std::move(routine));
}

void CoroutineHelper::Stop(Engine::RoutineHandle handle, Engine::Component* source) {
    if (IsDestroyed() || !handle)
        return;
    HostFor(source)->StopCoroutine(handle);
}

Engine::RoutineHandle CoroutineHelper::Restart(Engine::RoutineHandle stop, Engine::Routine play,
                                               Engine::Component* source) {
    Stop(stop, source);
    return Play(std::move(play), source);
}

void CoroutineHelper::StopAll(Engine::Component* /*source*/) {
    StopAllCoroutines();
}

void CoroutineHelper::Dispose() {
    // Raised before the routines are stopped, so code that runs during the stop cannot start a new
    // one through Play.
    isDestroying = true;
    StopAllCoroutines();
}

}  // namespace Korvel::Hushling::Utilities
