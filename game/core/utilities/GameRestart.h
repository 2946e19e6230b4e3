#pragma once

#include <string>
#include <unordered_set>

#include "platform/engine/Component.h"
#include "platform/engine/Routine.h"

namespace Korvel::Engine {
class GameObject;
}

namespace Korvel::Utilities {

// Restarts the game from a named scene: clears the plain singletons, tears down the scene objects and loads the
// scene anew. The restart runs on the restart object, one per runtime, kept across scene loads so that it
// survives its own work. Main thread only.
class GameRestart {
public:
    // Hosts the restart routine; it lives on the restart object.
    class RestartBehaviour : public Engine::Component {
    public:
        // Frame-stepped. First step (at once when started): SingletonBase::ClearAllSingleton, then every live
        // root object of every loaded scene (kept-across-loads and inactive ones included): one carrying a
        // MonoSingletonBase is torn down through its Destroy when its DestroyOnGameRestart is set and kept
        // otherwise; any other is destroyed unless its name is in `excluded` or it is this routine's host object.
        // Second step, one frame later: loads `sceneName` in single mode (a failed load is reported by the scene
        // manager; what the first step kept stays).
        Engine::Routine RestartGameRoutine(std::string sceneName, std::unordered_set<std::string> excluded);
    };

    // The current runtime's restart object, made on first use (named "GameRestart", kept across loads).
    // nullptr without a current runtime.
    static Engine::GameObject* RestartObject();
    // Starts RestartGameRoutine on the restart object, stopping a restart still under way. Returns its handle
    // (empty without a current runtime, or when the restart object was deactivated).
    static Engine::RoutineHandle Restart(std::string sceneName, std::unordered_set<std::string> excluded = {});
};

}  // namespace Korvel::Utilities
