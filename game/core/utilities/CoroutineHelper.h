#pragma once

#include "game/core/utilities/SharedContext.h"
#include "platform/engine/Component.h"
#include "platform/engine/Routine.h"

namespace Korvel::Hushling::Utilities {

// The shared runner of frame-stepped routines for plain classes, which have no component to host them. It stands
// in the boot scene, keeps its object across scene loads and registers itself in the SharedContext when created;
// it stays registered for the whole run. Routines may also be hosted on another component (`source`): they then
// end with that component. Callers keep the handle Play/Restart return and pass it back, so at most one copy of a
// routine runs. After Dispose (or quit, or destruction) nothing more is started. Main thread only.
class CoroutineHelper : public Engine::Component {
public:
    static CoroutineHelper* Get();

    // Starts `routine` on `source`, or on the helper when `source` is null or destroyed. An empty handle when the
    // routine is empty, the helper is shutting down or destroyed, or the routine ended before its first wait.
    Engine::RoutineHandle Play(Engine::Routine routine, Engine::Component* source = nullptr);
    // Stops the routine named by `handle` (an empty or stale handle does nothing).
    void Stop(Engine::RoutineHandle handle, Engine::Component* source = nullptr);
    // Stop(stop), then Play(play); returns the new handle.
    Engine::RoutineHandle Restart(Engine::RoutineHandle stop, Engine::Routine play,
                                  Engine::Component* source = nullptr);
    // Stops every routine hosted on the helper itself; `source` is not used.
    void StopAll(Engine::Component* source = nullptr);
    void Dispose();
    bool IsDestroying() const { return isDestroying; }

protected:
    void Awake() override;
    void OnApplicationQuit() override { Dispose(); }
    void OnDestroy() override {
        Dispose();
        registration.Release();
    }

private:
    Engine::Component* HostFor(Engine::Component* source);
    bool isDestroying = false;
    ::Korvel::Utilities::SharedContext::Registration registration;
};

}  // namespace Korvel::Hushling::Utilities
