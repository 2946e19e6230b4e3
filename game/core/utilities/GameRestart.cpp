/*
 * Tears down the running game and loads a scene afresh, in a coroutine on an object that outlives
 * scene loads. Restart gets that object from RestartObject, stops the routine it started before
 * and starts RestartGameRoutine, which destroys in one frame and loads in the next. The object and
 * the routine's handle sit in the runtime's RestartState, so separate runtimes do not disturb each
 * other.
 */
#include "game/core/utilities/GameRestart.h"

#include <utility>
#include <vector>

#include "game/core/utilities/MonoSingleton.h"
#include "game/core/utilities/Singleton.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Runtime.h"

namespace Korvel::Utilities {

namespace {
struct RestartState {
    Engine::Ref<Engine::GameObject> restartObject;
    Engine::RoutineHandle running{};
};

// Root objects only: destroying a root takes its children with it.
std::vector<Engine::GameObject*> LiveRoots(Engine::Runtime& runtime) {
    std::vector<Engine::GameObject*> roots;
    for (Engine::GameObject* object : runtime.AllGameObjects())
        if (object->transform().parent() == nullptr)
            roots.push_back(object);
    return roots;
}
}  // namespace

Engine::Routine GameRestart::RestartBehaviour::RestartGameRoutine(std::string sceneName,
                                                                  std::unordered_set<std::string> excluded) {
    SingletonBase::ClearAllSingleton();
    Engine::Runtime& runtime = *GetRuntime();
    Engine::GameObject* host = gameObject();
    // A snapshot: a singleton's Destroy may make or destroy objects.
    for (Engine::GameObject* root : LiveRoots(runtime)) {
        // An earlier turn of this loop may already have destroyed this root.
        if (root->IsDestroyed())
            continue;
        // Checked before the name, so for a singleton root only its flag counts: listing its name
        // in `excluded` does not keep it.
        if (auto* singleton = root->GetComponent<MonoSingletonBase>()) {
            // Destroy forgets the known instance first, so OnDestroy does not set the quitting
            // flag and Instance can make a new one after the restart.
            if (singleton->DestroyOnGameRestart)
                singleton->Destroy();
            continue;
        }
        // Destroying the host would end this routine before it reaches the load.
        if (root == host || excluded.contains(root->name()))
            continue;
        Engine::Object::Destroy(root);
    }
    // Destruction is deferred to the end of the frame; waiting lets it finish before the new scene
    // loads.
    co_await Engine::NextFrame{};
    runtime.Scenes().LoadSceneAsync(sceneName, Engine::LoadSceneMode::Single);
}

Engine::GameObject* GameRestart::RestartObject() {
    Engine::Runtime* runtime = Engine::Runtime::Current();
    if (runtime == nullptr)
        return nullptr;
    auto& state = runtime->Extension<RestartState>();
    if (Engine::GameObject* existing = state.restartObject.Get())
        return existing;
    Engine::GameObject* made = Engine::GameObject::Create("GameRestart");
    made->AddComponent<RestartBehaviour>();
    Engine::Object::DontDestroyOnLoad(made);
    state.restartObject.Reset(made);
    return made;
}

Engine::RoutineHandle GameRestart::Restart(std::string sceneName, std::unordered_set<std::string> excluded) {
    Engine::GameObject* object = RestartObject();
    if (object == nullptr)
        return {};
    auto* behaviour = object->GetComponent<RestartBehaviour>();
    if (behaviour == nullptr)
        behaviour = object->AddComponent<RestartBehaviour>();
    auto& state = object->GetRuntime()->Extension<RestartState>();
    // Without this, two overlapping restarts would each load their scene.
    behaviour->StopCoroutine(state.running);
    state.running = behaviour->StartCoroutine(behaviour->RestartGameRoutine(std::move(sceneName), std::move(excluded)));
    return state.running;
}

}  // namespace Korvel::Utilities
