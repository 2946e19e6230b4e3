/*
 * Ties a component to the object that owns it and to the runtime that drives it. Enabling,
 * coroutines and delayed calls are checked here against the owner's state, then handed to the
 * runtime or its routine runner. A delayed call is an ordinary coroutine whose handle is also kept
 * in a separate list, so it can be cancelled without stopping other routines.
 */
#include "platform/engine/Component.h"

#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Runtime.h"

namespace Korvel::Engine {

namespace {
// Both parameters are taken by value so that they live in the coroutine frame across the wait.
Routine InvokeAfter(std::function<void()> action, float delaySeconds) {
    co_await WaitForSeconds{delaySeconds};
    action();
}
const std::string& EmptyString() {
    static const std::string empty;
    return empty;
}
}  // namespace

Component::~Component() = default;

Transform& Component::transform() const {
    return owner->transform();
}
const std::string& Component::name() const {
    return owner != nullptr ? owner->name() : EmptyString();
}
const std::string& Component::tag() const {
    return owner != nullptr ? owner->tag() : EmptyString();
}
bool Component::CompareTag(std::string_view value) const {
    return owner != nullptr && owner->CompareTag(value);
}

bool Component::isActiveAndEnabled() const {
    return isEnabled && owner != nullptr && owner->activeInHierarchy() && !IsDestroyed();
}

void Component::SetEnabled(bool value) {
    if (isEnabled == value)
        return;
    isEnabled = value;
    // Before Awake or under an inactive object only the flag is stored; the runtime is not told.
    if (owner == nullptr || IsDestroyed() || !awoken || !owner->activeInHierarchy())
        return;
    if (value)
        GetRuntime()->ActivateComponent(this);
    else
        GetRuntime()->DeactivateComponent(this, false);
}

std::string Component::TypeName() const {
    return ComponentRegistry::Global().NameOf(*this);
}

RoutineHandle Component::StartCoroutine(Routine routine) {
    if (IsDestroyed() || owner == nullptr || !owner->activeInHierarchy()) {
        Log::Error("Coroutine couldn't be started because the game object '" + name() + "' is inactive or destroyed");
        return {};
    }
    return GetRuntime()->Routines().Start(std::move(routine), this);
}

void Component::StopCoroutine(RoutineHandle handle) {
    if (GetRuntime() != nullptr)
        GetRuntime()->Routines().Stop(handle);
}

void Component::StopAllCoroutines() {
    if (GetRuntime() != nullptr)
        GetRuntime()->Routines().StopAllOn(this);
}

void Component::Invoke(std::function<void()> action, float delaySeconds) {
    if (!action)
        return;
    auto& invokes = OwnRoutines().invokes;
    // Finished handles are dropped first, so the list keeps only pending calls plus the new one.
    std::erase_if(invokes, [this](RoutineHandle h) { return !GetRuntime()->Routines().IsRunning(h); });
    RoutineHandle handle = StartCoroutine(InvokeAfter(std::move(action), delaySeconds));
    // The handle is empty when the host is inactive or destroyed; the action is then dropped.
    if (handle)
        invokes.push_back(handle);
}

void Component::CancelInvoke() {
    // Tests the pointer directly, since OwnRoutines() would allocate the lists just to find them
    // empty.
    if (GetRuntime() == nullptr || !routineLists)
        return;
    for (RoutineHandle h : routineLists->invokes)
        GetRuntime()->Routines().Stop(h);
    routineLists->invokes.clear();
}

bool IsObjectAlive(const Runtime* runtime, ObjectId id) {
    // Without a runtime, any id counts as dead.
    return runtime != nullptr && runtime->Objects().IsAlive(id);
}

namespace Detail {
void ReportHandlerError(const char* what) {
    Log::Error(std::string("Event handler failed: ") + what);
}
}  // namespace Detail

}  // namespace Korvel::Engine
