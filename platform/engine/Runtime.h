#pragma once

#include <coroutine>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/engine/Clock.h"
#include "platform/engine/Event.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Layers.h"
#include "platform/engine/Log.h"
#include "platform/engine/Object.h"
#include "platform/engine/Random.h"
#include "platform/engine/RoutineRunner.h"
#include "platform/engine/SceneManager.h"
#include "platform/engine/TemplateLibrary.h"
#include "platform/engine/Time.h"

namespace Korvel::Engine {

class Component;
class GameObject;

// Phases in which platform modules (network clients, physics, input, navigation, animators, renderers) hook into
// the frame.
enum class FramePhase { Network, FixedStep, Input, Animation, Render, Navigation };

struct RuntimeOptions {
    // Root of the built-in data (scenes, templates, ...). Empty: $HUSHLING_DATA, else "./data".
    std::string dataDirectory;
    uint64_t randomSeed = 5489u;
    // Frames may not advance more than this per step.
    double maximumDeltaTime = 1.0 / 3.0;
    // Echo the log to stderr.
    bool echoLog = true;
};

// Everything the game calls process-wide lives here: objects, scenes, clock, routines, tasks, random source, log
// sink, the main-thread queue and the extension slots of higher layers (service registry, singletons). A
// thread-local "current runtime" makes static calls (Time::DeltaTime(), SharedContext::Get<T>()) reach the right
// one; Step() makes its runtime current for the frame. Several runtimes can live in one process, stepped in turn.
class Runtime {
public:
    explicit Runtime(std::shared_ptr<ClockSource> clock = nullptr, RuntimeOptions options = {});
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    static Runtime* Current();
    // Makes a runtime current for a scope and restores the previous one after.
    class Scope {
    public:
        explicit Scope(Runtime& runtime);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        Runtime* previous;
        const TimeState* previousClock;
    };

    // One frame, in this order:
    //   1 advance the clock              2 pump the network clients
    //   3 fixed steps (start pending, FixedUpdate, physics and triggers), as many as the clock owes
    //   4 input                          5 Start pending, then Update in creation order, then navigation
    //   6 routines and tasks that are due, then posted calls
    //   7 animators                      8 LateUpdate
    //   9 render                        10 end-of-frame routines
    //  11 deferred destroys             12 activation of finished scene loads
    void Step();
    // For a runtime on an owned manual clock: advance by `seconds` and step, `frames` times.
    void StepFor(int frames, double seconds = 1.0 / 60.0);
    // The owned manual clock, or nullptr when the clock is real or shared.
    ManualClock* manualClock() const { return ownedManual; }

    LogSink& Logs() { return logSink; }
    RandomSource& Random() { return randomSource; }
    ObjectTable& Objects() { return objects; }
    const ObjectTable& Objects() const { return objects; }
    SceneManager& Scenes() { return *sceneManager; }
    TimeState& Clock() { return clockState; }
    const TimeState& Clock() const { return clockState; }
    double RealtimeNow() const { return clock->Now() - clockOrigin; }
    LayerTable& Layers() { return layers; }
    const LayerTable& Layers() const { return layers; }
    RoutineRunner& Routines() { return *routines; }
    TemplateLibrary& Templates() { return *templates; }
    const std::string& DataDirectory() const { return dataDirectory; }

    // Hooks for platform modules; returns a token for RemovePhaseCallback. Called in registration order.
    int AddPhaseCallback(FramePhase phase, std::function<void()> callback);
    void RemovePhaseCallback(int token);

    // Runs `call` on the main thread during the next frame's task phase. The one thread-safe entry point.
    void Post(std::function<void()> call);
    // Main thread only: coroutine resumption for tasks.
    void PostResume(std::coroutine_handle<> handle);
    void ResumeNextFrame(std::coroutine_handle<> handle);
    void ResumeAfter(std::coroutine_handle<> handle, double scaledSeconds);

    // Application state.
    // Runs OnApplicationPause on every active component, then raises applicationPauseChanged (for platform
    // modules that are not components, such as network clients keeping their connection in the background).
    void SetPaused(bool paused);
    bool IsPaused() const { return paused; }
    Event<bool> applicationPauseChanged;
    // Runs OnApplicationQuit on every component and stops playing; the owner of the loop then drops the runtime.
    void Quit();
    bool IsQuitting() const { return quitting; }
    bool IsPlaying() const { return !quitting; }
    int targetFrameRate = -1;
    bool screenNeverSleeps = false;

    // Extension slots: one object per type, made on first use, destroyed after every object of the runtime.
    template <class T>
    T& Extension() {
        auto key = std::type_index(typeid(T));
        auto it = extensions.find(key);
        if (it == extensions.end()) {
            auto made = std::make_shared<T>();
            extensionOrder.push_back(made);
            it = extensions.emplace(key, made).first;
        }
        return *static_cast<T*>(it->second.get());
    }

    // Objects and destroy.
    void RequestDestroy(Object* object);
    void RequestDestroyAfter(Object* object, double scaledSeconds);
    // Destroys at once, running the hooks (scene unloads and shutdown use it).
    void DestroyImmediate(Object* object);
    // Every game object in creation order, destroyed ones excluded.
    std::vector<GameObject*> AllGameObjects() const;
    size_t LiveComponentCount() const;

    // Finding components in all loaded scenes (kept-across-loads included), in creation order.
    template <class T>
    T* FindObjectOfType(bool includeInactive = false) const {
        T* found = nullptr;
        ForEachComponent(includeInactive, [&](Component* c) {
            found = dynamic_cast<T*>(c);
            return found == nullptr;
        });
        return found;
    }
    template <class T>
    std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
        std::vector<T*> result;
        ForEachComponent(includeInactive, [&](Component* c) {
            if (T* match = dynamic_cast<T*>(c))
                result.push_back(match);
            return true;
        });
        return result;
    }
    GameObject* FindGameObject(std::string_view name) const;
    std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag) const;

    // Internal to the engine: component registration and the build of scenes and templates.
    void RegisterComponent(Component* component);
    void BeginBuild();
    void EndBuild();
    bool IsBuilding() const { return buildDepth > 0; }
    void QueueAwake(Component* component);
    void RegisterGameObject(std::shared_ptr<GameObject> object);
    void ActivateComponent(Component* component);
    void DeactivateComponent(Component* component, bool stopRoutines);

private:
    void ForEachComponent(bool includeInactive, const std::function<bool(Component*)>& visit) const;
    void AdvanceClock();
    void RunPhase(FramePhase phase);
    void RunFixedSteps();
    void RunStarts();
    void RunUpdates(int which);
    template <int Which>
    void RunPass();
    void RunTasks();
    void RunDeferredDestroys();
    void Destroy(GameObject* object, bool parentGoing = false);
    void DestroyComponentNow(Component* component);
    void RetireHierarchy(GameObject* object);
    void RetireComponent(Component* component);
    void DropEntry(Component* component);
    void SyncEntry(Component* component);
    void SetEntryFlags(Component* component, uint8_t flags);
    void Compact();

    LogSink logSink;  // first: outlives everything that may log while being torn down
    std::shared_ptr<ClockSource> clock;
    ManualClock* ownedManual = nullptr;
    double clockOrigin = 0;
    double lastNow = 0;
    double fixedAccumulator = 0;
    TimeState clockState;
    std::string dataDirectory;
    RandomSource randomSource;
    LayerTable layers;
    ObjectTable objects;
    std::unique_ptr<RoutineRunner> routines;
    std::unique_ptr<TemplateLibrary> templates;
    std::unique_ptr<SceneManager> sceneManager;

    std::vector<std::shared_ptr<GameObject>> gameObjects;  // creation order; owns them
    // Every component in creation order, with whether it lives: the live flag drops the moment the id is
    // retired, and the entry empties (component null) when the component is taken apart.
    struct ComponentEntry {
        Component* component;
        uint8_t flags;
    };
    static constexpr uint8_t EntryAlive = 1;
    static constexpr uint8_t EntryReady = 2;  // started, and OnEnable ran without OnDisable since
    std::vector<ComponentEntry> components;
    // For each per-frame hook, the components whose type overrides it, in creation order, each entry the
    // component's address with its live and ready flags in the low bits: a pass reads these, never the
    // component's id or memory, to choose whom to call.
    static constexpr int PassCount = 3;  // Update, LateUpdate, FixedUpdate
    std::vector<uintptr_t> passes[PassCount];
    size_t emptyEntries = 0;
    // Held with their ids: a component may be destroyed (and freed) before its turn comes.
    struct PendingComponent {
        Component* component;
        ObjectId id;
    };
    std::vector<PendingComponent> pendingStart;
    std::vector<PendingComponent> pendingAwake;
    std::vector<Object*> pendingDestroy;
    struct DelayedDestroy {
        ObjectId id;
        double at;
    };
    std::vector<DelayedDestroy> delayedDestroys;
    int buildDepth = 0;
    bool paused = false;
    bool quitting = false;
    bool shuttingDown = false;
    bool needsCompact = false;

    struct PhaseCallback {
        int token;
        FramePhase phase;
        std::function<void()> callback;
    };
    std::vector<PhaseCallback> phaseCallbacks;
    int nextPhaseToken = 1;

    std::mutex postMutex;
    std::vector<std::function<void()>> posted;
    std::deque<std::coroutine_handle<>> readyResumes;
    struct TimedResume {
        std::coroutine_handle<> handle;
        int64_t frame;
        double at;
    };
    std::vector<TimedResume> timedResumes;

    std::unordered_map<std::type_index, std::shared_ptr<void>> extensions;
    std::vector<std::shared_ptr<void>> extensionOrder;
};

template <class T>
T* Instantiate(T* originalComponent, Transform* parent) {
    if (originalComponent == nullptr)
        return nullptr;
    GameObject* source = originalComponent->gameObject();
    auto all = source->template GetComponents<T>();
    size_t index = 0;
    for (; index < all.size() && all[index] != originalComponent; ++index) {
    }
    GameObject* clone = Instantiate(source, parent, false);
    if (clone == nullptr)
        return nullptr;
    auto cloned = clone->template GetComponents<T>();
    return index < cloned.size() ? cloned[index] : nullptr;
}

}  // namespace Korvel::Engine
