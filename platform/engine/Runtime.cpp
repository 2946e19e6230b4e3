#include "platform/engine/Runtime.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"

namespace Korvel::Engine {

namespace {
thread_local Runtime* currentRuntime = nullptr;

// Hooks never take the frame loop down: what they throw is logged with the component's name.
template <class F>
void Guard(Component* c, const char* hook, F&& call) {
    try {
        call();
    } catch (const std::exception& e) {
        Log::Error(std::string(hook) + " of '" + c->name() + "' failed: " + e.what());
    } catch (...) {
        Log::Error(std::string(hook) + " of '" + c->name() + "' failed with an unknown error");
    }
}

std::string DefaultDataDirectory() {
    if (const char* env = std::getenv("HUSHLING_DATA"); env != nullptr && *env != '\0')
        return env;
    return "data";
}

constexpr int MaxDrainPerFrame = 100000;
}  // namespace

Runtime::Runtime(std::shared_ptr<ClockSource> clockSource, RuntimeOptions options)
    : clock(std::move(clockSource)),
      dataDirectory(options.dataDirectory.empty() ? DefaultDataDirectory() : options.dataDirectory),
      randomSource(options.randomSeed) {
    logSink.SetEcho(options.echoLog);
    if (!clock) {
        auto manual = std::make_shared<ManualClock>();
        ownedManual = manual.get();
        clock = manual;
    }
    clockOrigin = clock->Now();
    lastNow = clockOrigin;
    clockState.maximumDeltaTime = options.maximumDeltaTime;
    Scope scope(*this);
    layers.LoadFile(dataDirectory + "/layers.json");
    routines = std::make_unique<RoutineRunner>(*this);
    templates = std::make_unique<TemplateLibrary>(dataDirectory);
    sceneManager = std::make_unique<SceneManager>(*this);
}

Runtime::~Runtime() {
    Scope scope(*this);
    shuttingDown = true;
    sceneManager->UnloadEverything();
    RunDeferredDestroys();
    routines->Shutdown();
    for (auto& t : timedResumes)
        t.handle.destroy();
    timedResumes.clear();
    while (!readyResumes.empty()) {
        auto h = readyResumes.front();
        readyResumes.pop_front();
        h.destroy();
    }
    {
        std::lock_guard lock(postMutex);
        posted.clear();
    }
    extensions.clear();
    while (!extensionOrder.empty())
        extensionOrder.pop_back();
    sceneManager.reset();
    gameObjects.clear();
}

Runtime* Runtime::Current() {
    return currentRuntime;
}

Runtime::Scope::Scope(Runtime& runtime) : previous(currentRuntime) {
    currentRuntime = &runtime;
}
Runtime::Scope::~Scope() {
    currentRuntime = previous;
}

// --- the frame -----------------------------------------------------------------------------------------------

void Runtime::Step() {
    Scope scope(*this);
    AdvanceClock();                 // 1
    RunPhase(FramePhase::Network);  // 2
    RunFixedSteps();                // 3
    RunPhase(FramePhase::Input);    // 4
    RunStarts();                    // 5
    RunUpdates(0);
    RunPhase(FramePhase::Navigation);  // agents see this frame's destinations, moves and obstacles
    routines->RunDue();                // 6
    RunTasks();
    RunPhase(FramePhase::Animation);  // 7
    RunUpdates(1);                    // 8
    RunPhase(FramePhase::Render);     // 9
    routines->RunEndOfFrame();        // 10
    RunDeferredDestroys();            // 11
    sceneManager->ActivatePending();  // 12
    Compact();
}

void Runtime::StepFor(int frames, double seconds) {
    for (int i = 0; i < frames; ++i) {
        if (ownedManual != nullptr)
            ownedManual->Advance(seconds);
        Step();
    }
}

void Runtime::AdvanceClock() {
    double now = clock->Now();
    double raw = std::max(0.0, now - lastNow);
    lastNow = now;
    TimeState& t = clockState;
    ++t.frameCount;
    t.unscaledDeltaTime = raw;
    t.unscaledTime += raw;
    t.realtimeSinceStartup = now - clockOrigin;
    t.deltaTime = std::min(raw, t.maximumDeltaTime) * t.timeScale;
    t.time += t.deltaTime;
}

void Runtime::RunPhase(FramePhase phase) {
    // Callbacks may add or remove callbacks: run over a snapshot of tokens.
    std::vector<int> tokens;
    for (auto& p : phaseCallbacks)
        if (p.phase == phase)
            tokens.push_back(p.token);
    for (int token : tokens) {
        auto it = std::find_if(phaseCallbacks.begin(), phaseCallbacks.end(),
                               [token](const PhaseCallback& p) { return p.token == token; });
        if (it == phaseCallbacks.end())
            continue;
        auto callback = it->callback;
        try {
            callback();
        } catch (const std::exception& e) {
            Log::Error(std::string("Frame phase callback failed: ") + e.what());
        }
    }
}

void Runtime::RunFixedSteps() {
    TimeState& t = clockState;
    fixedAccumulator += t.deltaTime;
    int maxSteps = std::max(1, static_cast<int>(t.maximumDeltaTime / t.fixedDeltaTime) + 1);
    int steps = 0;
    while (fixedAccumulator + 1e-9 >= t.fixedDeltaTime) {
        if (steps == maxSteps) {
            Log::Warning("Runtime: fixed steps capped at " + std::to_string(maxSteps) + " in one frame");
            fixedAccumulator = 0;
            break;
        }
        ++steps;
        fixedAccumulator -= t.fixedDeltaTime;
        t.fixedTime += t.fixedDeltaTime;
        t.inFixedStep = true;
        RunStarts();
        RunUpdates(2);
        RunPhase(FramePhase::FixedStep);
        t.inFixedStep = false;
    }
}

void Runtime::RunStarts() {
    if (pendingStart.empty())
        return;
    std::vector<PendingComponent> batch;
    batch.swap(pendingStart);
    for (const PendingComponent& pending : batch) {
        if (!objects.IsAlive(pending.id))
            continue;
        Component* c = pending.component;
        if (c->started || !c->enableCalled)
            continue;
        c->started = true;
        Guard(c, "Start", [c] { c->Start(); });
    }
}

void Runtime::RunUpdates(int which) {
    size_t count = components.size();  // components added during the pass wait for the next frame
    for (size_t i = 0; i < count; ++i) {
        Component* c = components[i];
        if (c == nullptr || !c->started || !c->enableCalled || c->IsDestroyed())
            continue;
        switch (which) {
            case 0:
                Guard(c, "Update", [c] { c->Update(); });
                break;
            case 1:
                Guard(c, "LateUpdate", [c] { c->LateUpdate(); });
                break;
            default:
                Guard(c, "FixedUpdate", [c] { c->FixedUpdate(); });
                break;
        }
    }
}

void Runtime::RunTasks() {
    const TimeState& t = clockState;
    // Timed and next-frame resumptions, in the order they were asked for.
    std::vector<TimedResume> waiting;
    for (auto& r : timedResumes) {
        if (t.frameCount > r.frame && t.time >= r.at)
            readyResumes.push_back(r.handle);
        else
            waiting.push_back(r);
    }
    timedResumes.swap(waiting);

    std::vector<std::function<void()>> calls;
    {
        std::lock_guard lock(postMutex);
        calls.swap(posted);
    }
    for (auto& call : calls) {
        try {
            call();
        } catch (const std::exception& e) {
            Log::Error(std::string("Posted call failed: ") + e.what());
        }
    }

    int drained = 0;
    while (!readyResumes.empty()) {
        if (++drained > MaxDrainPerFrame) {
            Log::Warning("Runtime: more than " + std::to_string(MaxDrainPerFrame) +
                         " task resumptions in one frame; the rest wait for the next frame");
            break;
        }
        auto h = readyResumes.front();
        readyResumes.pop_front();
        h.resume();
    }
}

// --- phase callbacks and the main-thread queue -----------------------------------------------------------------

int Runtime::AddPhaseCallback(FramePhase phase, std::function<void()> callback) {
    int token = nextPhaseToken++;
    phaseCallbacks.push_back({token, phase, std::move(callback)});
    return token;
}

void Runtime::RemovePhaseCallback(int token) {
    std::erase_if(phaseCallbacks, [token](const PhaseCallback& p) { return p.token == token; });
}

void Runtime::Post(std::function<void()> call) {
    std::lock_guard lock(postMutex);
    posted.push_back(std::move(call));
}

void Runtime::PostResume(std::coroutine_handle<> handle) {
    readyResumes.push_back(handle);
}

void Runtime::ResumeNextFrame(std::coroutine_handle<> handle) {
    timedResumes.push_back({handle, clockState.frameCount, -std::numeric_limits<double>::infinity()});
}

void Runtime::ResumeAfter(std::coroutine_handle<> handle, double scaledSeconds) {
    timedResumes.push_back({handle, clockState.frameCount, clockState.time + scaledSeconds});
}

// --- application -----------------------------------------------------------------------------------------------

void Runtime::SetPaused(bool value) {
    if (paused == value)
        return;
    paused = value;
    Scope scope(*this);
    size_t count = components.size();
    for (size_t i = 0; i < count; ++i) {
        Component* c = components[i];
        if (c == nullptr || c->IsDestroyed() || !c->isActiveAndEnabled())
            continue;
        Guard(c, "OnApplicationPause", [c, value] { c->OnApplicationPause(value); });
    }
    applicationPauseChanged.Invoke(value);
}

void Runtime::Quit() {
    if (quitting)
        return;
    quitting = true;
    Scope scope(*this);
    size_t count = components.size();
    for (size_t i = 0; i < count; ++i) {
        Component* c = components[i];
        if (c == nullptr || c->IsDestroyed() || !c->awoken)
            continue;
        Guard(c, "OnApplicationQuit", [c] { c->OnApplicationQuit(); });
    }
}

// --- objects ---------------------------------------------------------------------------------------------------

void Runtime::RegisterGameObject(std::shared_ptr<GameObject> object) {
    object->runtime = this;
    object->id = objects.Register(object.get());
    gameObjects.push_back(std::move(object));
}

void Runtime::RegisterComponent(Component* component) {
    component->runtime = this;
    component->id = objects.Register(component);
    components.push_back(component);
}

void Runtime::BeginBuild() {
    ++buildDepth;
}

void Runtime::EndBuild() {
    if (--buildDepth > 0)
        return;
    std::vector<PendingComponent> batch;
    batch.swap(pendingAwake);
    for (const PendingComponent& pending : batch) {
        if (!objects.IsAlive(pending.id))
            continue;
        Component* c = pending.component;
        if (c->gameObject() == nullptr || !c->gameObject()->activeInHierarchy())
            continue;
        ActivateComponent(c);
    }
}

void Runtime::QueueAwake(Component* component) {
    pendingAwake.push_back({component, component->Id()});
}

void Runtime::ActivateComponent(Component* c) {
    if (!c->awoken) {
        c->awoken = true;
        Guard(c, "Awake", [c] { c->Awake(); });
    }
    if (c->IsDestroyed() || !c->isEnabled || c->enableCalled || !c->gameObject()->activeInHierarchy())
        return;
    c->enableCalled = true;
    Guard(c, "OnEnable", [c] { c->OnEnable(); });
    if (!c->started)
        pendingStart.push_back({c, c->Id()});
}

void Runtime::DeactivateComponent(Component* c, bool stopRoutines) {
    if (c->enableCalled) {
        c->enableCalled = false;
        Guard(c, "OnDisable", [c] { c->OnDisable(); });
    }
    if (stopRoutines)
        routines->StopAllOn(c);
}

namespace {
void RetireHierarchy(ObjectTable& table, GameObject* go) {
    for (auto& c : go->AllComponents())
        table.Retire(c->Id());
    table.Retire(go->Id());
    for (Transform* child : go->transform().children())
        RetireHierarchy(table, child->gameObject());
}
}  // namespace

void Runtime::RequestDestroy(Object* object) {
    if (object == nullptr || object->destroyRequested || object->runtime != this)
        return;
    object->destroyRequested = true;
    if (auto* go = dynamic_cast<GameObject*>(object)) {
        RetireHierarchy(objects, go);
    } else {
        objects.Retire(object->id);
    }
    pendingDestroy.push_back(object);
}

void Runtime::RequestDestroyAfter(Object* object, double scaledSeconds) {
    if (object == nullptr || object->IsDestroyed())
        return;
    delayedDestroys.push_back({object->Id(), clockState.time + scaledSeconds});
}

void Runtime::DestroyImmediate(Object* object) {
    if (object == nullptr || object->runtime != this)
        return;
    if (!object->destroyRequested)
        RequestDestroy(object);
    std::erase(pendingDestroy, object);
    if (auto* go = dynamic_cast<GameObject*>(object))
        Destroy(go);
    else
        DestroyComponentNow(static_cast<Component*>(object));
}

void Runtime::RunDeferredDestroys() {
    if (!delayedDestroys.empty()) {
        std::vector<DelayedDestroy> waiting;
        for (auto& d : delayedDestroys) {
            if (clockState.time >= d.at)
                RequestDestroy(objects.Find(d.id));
            else
                waiting.push_back(d);
        }
        delayedDestroys.swap(waiting);
    }
    // Destroy hooks may destroy more; those go in the same phase, within a bound.
    for (int round = 0; round < 64 && !pendingDestroy.empty(); ++round) {
        std::vector<Object*> batch;
        batch.swap(pendingDestroy);
        for (Object* object : batch) {
            if (auto* go = dynamic_cast<GameObject*>(object))
                Destroy(go);
            else
                DestroyComponentNow(static_cast<Component*>(object));
        }
    }
    if (!pendingDestroy.empty())
        Log::Warning("Runtime: destroys still pending after 64 rounds; next frame");
}

void Runtime::Destroy(GameObject* go) {
    if (go->runtime == nullptr)
        return;  // already taken apart
    // The written order: routines and invokes stop, children go, then this object's hooks, then the id.
    for (auto& c : go->components)
        routines->StopAllOn(c.get());
    auto children = go->transform().children();
    for (Transform* child : children) {
        GameObject* cgo = child->gameObject();
        cgo->destroyRequested = true;
        Destroy(cgo);
    }
    auto snapshot = go->components;
    for (auto& c : snapshot) {
        if (c->enableCalled) {
            c->enableCalled = false;
            Guard(c.get(), "OnDisable", [&c] { c->OnDisable(); });
        }
        if (c->awoken && !c->destroyHookRan) {
            c->destroyHookRan = true;
            Guard(c.get(), "OnDestroy", [&c] { c->OnDestroy(); });
        }
        routines->StopAllOn(c.get());  // a destroy hook may have started one
        std::replace(components.begin(), components.end(), c.get(), static_cast<Component*>(nullptr));
        objects.Retire(c->id);
    }
    if (Scene* scene = go->owningScene)
        std::erase(scene->roots, go);
    go->objectTransform.DetachAll();
    objects.Retire(go->id);
    go->runtime = nullptr;
    for (auto& c : go->components)
        c->runtime = nullptr;
    needsCompact = true;
}

void Runtime::DestroyComponentNow(Component* c) {
    if (c->runtime == nullptr)
        return;
    routines->StopAllOn(c);
    if (c->enableCalled) {
        c->enableCalled = false;
        Guard(c, "OnDisable", [c] { c->OnDisable(); });
    }
    if (c->awoken && !c->destroyHookRan) {
        c->destroyHookRan = true;
        Guard(c, "OnDestroy", [c] { c->OnDestroy(); });
    }
    routines->StopAllOn(c);
    std::replace(components.begin(), components.end(), c, static_cast<Component*>(nullptr));
    objects.Retire(c->id);
    c->runtime = nullptr;
    // Last: this may free the component (unless a task keeps it alive).
    if (GameObject* owner = c->owner)
        owner->RemoveComponent(c);
}

void Runtime::Compact() {
    if (!needsCompact) {
        if (components.size() > 64 && std::count(components.begin(), components.end(), nullptr) * 4 >
                                          static_cast<std::ptrdiff_t>(components.size()))
            needsCompact = true;
        if (!needsCompact)
            return;
    }
    needsCompact = false;
    std::erase(components, nullptr);
    // Releasing game objects frees them (and their components) unless a task still holds them.
    std::erase_if(gameObjects, [](const std::shared_ptr<GameObject>& go) { return go->GetRuntime() == nullptr; });
}

std::vector<GameObject*> Runtime::AllGameObjects() const {
    std::vector<GameObject*> out;
    for (auto& go : gameObjects)
        if (!go->IsDestroyed())
            out.push_back(go.get());
    return out;
}

size_t Runtime::LiveComponentCount() const {
    size_t n = 0;
    for (Component* c : components)
        if (c != nullptr && !c->IsDestroyed())
            ++n;
    return n;
}

void Runtime::ForEachComponent(bool includeInactive, const std::function<bool(Component*)>& visit) const {
    for (Component* c : components) {
        if (c == nullptr || c->IsDestroyed())
            continue;
        if (!includeInactive && !c->gameObject()->activeInHierarchy())
            continue;
        if (!visit(c))
            return;
    }
}

GameObject* Runtime::FindGameObject(std::string_view name) const {
    for (auto& go : gameObjects)
        if (!go->IsDestroyed() && go->activeInHierarchy() && go->name() == name)
            return go.get();
    return nullptr;
}

std::vector<GameObject*> Runtime::FindGameObjectsWithTag(std::string_view tag) const {
    std::vector<GameObject*> out;
    for (auto& go : gameObjects)
        if (!go->IsDestroyed() && go->activeInHierarchy() && go->CompareTag(tag))
            out.push_back(go.get());
    return out;
}

}  // namespace Korvel::Engine
