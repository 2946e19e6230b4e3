/*
 * Drives a world of game objects and components one frame at a time: Step advances the clock, then
 * runs phase callbacks, fixed steps, Start, the update passes, routines, tasks and destroys in a
 * set order. Registered components sit in one list and, for each update hook they have, in a pass
 * list of tagged addresses whose alive and ready bits decide whether the hook is called.
 * Destroying has two stages: a request retires the id and clears the alive bit at once, and the
 * hooks run later in the frame. Ids, not pointers, tell queued work whether its target still
 * exists. Compact closes the gaps at the end of the frame, so list positions hold still while
 * hooks run.
 */
#include "platform/engine/Runtime.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <typeinfo>

#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"

namespace Korvel::Engine {

namespace {
// One per thread, set and restored by Scope, so runtimes stepped on different threads do not see
// each other.
thread_local Runtime* currentRuntime = nullptr;

// Hooks never take the frame loop down: what they throw is logged with the component's name.
template <class F>
void Guard(Component* c, const char* hook, F&& call) {
    // The handlers read the component's name after the hook has thrown, so the caller must make
    // sure that the component outlives its own hook.
    try {
        call();
    } catch (const std::exception& e) {
        Log::Error(std::string(hook) + " of '" + c->name() + "' failed: " + e.what());
    } catch (...) {
        Log::Error(std::string(hook) + " of '" + c->name() + "' failed with an unknown error");
    }
}

std::string DefaultDataDirectory() {
    // A variable that is set but empty counts as unset and falls through to the default.
    if (const char* env = std::getenv("HUSHLING_DATA"); env != nullptr && *env != '\0')
        return env;
    return "data";
}

// Bounds the drain in RunTasks: a task that queues itself again each time it resumes would
// otherwise keep the frame from ending.
constexpr int MaxDrainPerFrame = 100000;

// Every object is a game object or a component, and the game object type is final: an exact type test answers
// what a cast down the hierarchy would, without walking it, in the paths that take objects apart by the thousand.
GameObject* AsGameObject(Object* object) {
    return typeid(*object) == typeid(GameObject) ? static_cast<GameObject*>(object) : nullptr;
}

// Keeps an object's components alive while their hooks run; on the stack for the usual few.
class ComponentSnapshot {
public:
    // Copies the shared pointers, so a hook that removes a component neither frees it nor shifts
    // the loop over the snapshot. Four components fit inline; a fifth moves all of them to the
    // vector.
    explicit ComponentSnapshot(const std::vector<std::shared_ptr<Component>>& from) : count(from.size()) {
        if (count <= Inline) {
            for (size_t i = 0; i < count; ++i)
                few[i] = from[i];
        } else {
            many = from;
        }
    }
    size_t size() const { return count; }
    // Must make the same choice as the constructor, since the array that was not chosen holds no
    // components.
    const std::shared_ptr<Component>& operator[](size_t i) const { return count <= Inline ? few[i] : many[i]; }

private:
    static constexpr size_t Inline = 4;
    size_t count;
    std::shared_ptr<Component> few[Inline];
    std::vector<std::shared_ptr<Component>> many;
};
}  // namespace

Runtime::Runtime(std::shared_ptr<ClockSource> clockSource, RuntimeOptions options)
    : clock(std::move(clockSource)),
      dataDirectory(options.dataDirectory.empty() ? DefaultDataDirectory() : options.dataDirectory),
      randomSource(options.randomSeed) {
    logSink.SetEcho(options.echoLog);
    // Without a clock from the caller, time stands still until StepFor advances this one. The raw
    // pointer is an extra view of the object that `clock` owns.
    if (!clock) {
        auto manual = std::make_shared<ManualClock>();
        ownedManual = manual.get();
        clock = manual;
    }
    clockOrigin = clock->Now();
    // The first Step measures its delta from construction, not from the zero of the clock source.
    lastNow = clockOrigin;
    clockState.maximumDeltaTime = options.maximumDeltaTime;
    // Makes this runtime the current one while its parts are built.
    Scope scope(*this);
    layers.LoadFile(dataDirectory + "/layers.json");
    routines = std::make_unique<RoutineRunner>(*this);
    templates = std::make_unique<TemplateLibrary>(dataDirectory);
    sceneManager = std::make_unique<SceneManager>(*this);
}

// The order matters: scenes go first and their pending destroys run while the routine runner still
// exists, because Destroy calls it. Suspended tasks are then destroyed without being resumed, and
// objects still in the list are released last.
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
        // Taken off the queue before it is destroyed, since destructors in the coroutine frame may
        // queue further handles.
        auto h = readyResumes.front();
        readyResumes.pop_front();
        h.destroy();
    }
    {
        std::lock_guard lock(postMutex);
        posted.clear();
    }
    extensions.clear();
    // Popped one at a time so that the last one added is released first.
    while (!extensionOrder.empty())
        extensionOrder.pop_back();
    sceneManager.reset();
    gameObjects.clear();
}

Runtime* Runtime::Current() {
    return currentRuntime;
}

// The previous values are kept so that scopes can nest, for instance when one runtime is stepped
// from inside another. Scopes must end in reverse order of their creation.
Runtime::Scope::Scope(Runtime& runtime) : previous(currentRuntime), previousClock(Detail::currentClock) {
    currentRuntime = &runtime;
    Detail::currentClock = &runtime.clockState;
}
Runtime::Scope::~Scope() {
    currentRuntime = previous;
    Detail::currentClock = previousClock;
}

// --- the frame -----------------------------------------------------------------------------------------------

void Runtime::Step() {
    Scope scope(*this);
    // The clock moves once, before anything else, so all later phases of the frame share one time.
    AdvanceClock();                 // 1
    RunPhase(FramePhase::Network);  // 2
    RunFixedSteps();                // 3
    RunPhase(FramePhase::Input);    // 4
    // Starts come right before the first update pass, so a component started here gets its first
    // Update in the same frame.
    RunStarts();                    // 5
    RunUpdates(0);
    RunPhase(FramePhase::Navigation);  // agents see this frame's destinations, moves and obstacles
    routines->RunDue();                // 6
    RunTasks();
    RunPhase(FramePhase::Animation);  // 7
    RunUpdates(1);                    // 8
    RunPhase(FramePhase::Render);     // 9
    routines->RunEndOfFrame();        // 10
    // Objects whose destroy was requested earlier in the frame keep their memory at least until
    // here, though their ids are already dead.
    RunDeferredDestroys();            // 11
    sceneManager->ActivatePending();  // 12
    // Last, when no pass is walking the lists: it moves entries and releases game objects.
    Compact();
}

void Runtime::StepFor(int frames, double seconds) {
    for (int i = 0; i < frames; ++i) {
        // Only the runtime's own manual clock can be advanced. With a clock from the caller
        // `seconds` has no effect, and the frames take whatever time that clock reports.
        if (ownedManual != nullptr)
            ownedManual->Advance(seconds);
        Step();
    }
}

void Runtime::AdvanceClock() {
    double now = clock->Now();
    // A clock that steps back gives a delta of zero, so the accumulated times never run backwards.
    // The next delta is measured from the new, lower reading.
    double raw = std::max(0.0, now - lastNow);
    lastNow = now;
    TimeState& t = clockState;
    ++t.frameCount;
    t.unscaledDeltaTime = raw;
    t.unscaledTime += raw;
    t.realtimeSinceStartup = now - clockOrigin;
    // The cap comes before the scale: a raw delta of 0.5 with a maximum of 0.1 and a time scale of
    // 2 gives 0.2, while unscaledTime still moves by the full 0.5.
    t.deltaTime = std::min(raw, t.maximumDeltaTime) * t.timeScale;
    t.time += t.deltaTime;
    t.hookDeltaTime = static_cast<float>(t.deltaTime);
}

void Runtime::RunPhase(FramePhase phase) {
    // Callbacks may add or remove callbacks: run over a snapshot of tokens.
    std::vector<int> tokens;
    for (auto& p : phaseCallbacks)
        if (p.phase == phase)
            tokens.push_back(p.token);
    for (int token : tokens) {
        // Looked up again for each token, so a callback removed by an earlier one in the same
        // phase is skipped, and one added meanwhile waits for the phase's next run.
        auto it = std::find_if(phaseCallbacks.begin(), phaseCallbacks.end(),
                               [token](const PhaseCallback& p) { return p.token == token; });
        if (it == phaseCallbacks.end())
            continue;
        // A copy, because the callback may remove itself or add others, which would destroy or
        // move the stored function during its own call.
        auto callback = it->callback;
        try {
            callback();
        } catch (const std::exception& e) {
            Log::Error(std::string("Frame phase callback failed: ") + e.what());
        }
    }
}

// Turns the variable frame delta into whole steps and carries the rest. With a fixed delta of
// 0.02, a frame of 0.05 runs two steps and leaves 0.01 for the next frame.
void Runtime::RunFixedSteps() {
    TimeState& t = clockState;
    fixedAccumulator += t.deltaTime;
    // A maximum delta of 0.1 and a fixed delta of 0.03 allow 3 + 1 = 4 steps. The frame delta is
    // capped before it is scaled, so a time scale of 3 can ask for about ten and reach this limit.
    int maxSteps = std::max(1, static_cast<int>(t.maximumDeltaTime / t.fixedDeltaTime) + 1);
    int steps = 0;
    // The small tolerance keeps rounding in the repeated sums from putting off a step that is
    // already owed.
    while (fixedAccumulator + 1e-9 >= t.fixedDeltaTime) {
        if (steps == maxSteps) {
            Log::Warning("Runtime: fixed steps capped at " + std::to_string(maxSteps) + " in one frame");
            // The backlog is dropped, not carried over, so one slow frame does not burden the
            // next; fixedTime then falls behind time.
            fixedAccumulator = 0;
            break;
        }
        ++steps;
        fixedAccumulator -= t.fixedDeltaTime;
        t.fixedTime += t.fixedDeltaTime;
        t.inFixedStep = true;
        // Hooks see the fixed delta for the length of the step; the frame's own delta is put back
        // after each one.
        t.hookDeltaTime = static_cast<float>(t.fixedDeltaTime);
        // Components that an earlier step or phase enabled get their Start before the FixedUpdate
        // pass of this step.
        RunStarts();
        RunUpdates(2);
        RunPhase(FramePhase::FixedStep);
        t.inFixedStep = false;
        t.hookDeltaTime = static_cast<float>(t.deltaTime);
    }
}

void Runtime::RunStarts() {
    if (pendingStart.empty())
        return;
    // Swapped out first: a Start hook may enable further components, which land in the emptied
    // list and wait for the next call.
    std::vector<PendingComponent> batch;
    batch.swap(pendingStart);
    for (const PendingComponent& pending : batch) {
        // The id is asked before the pointer is touched, since the component may have been freed
        // while it was queued.
        if (!objects.IsAlive(pending.id))
            continue;
        Component* c = pending.component;
        // A component disabled before its Start leaves the queue here and is queued again by
        // ActivateComponent when enabled. One that was disabled and enabled again may be queued
        // twice; `started` makes the second entry do nothing.
        if (c->started || !c->enableCalled)
            continue;
        // Set before the hook, so a Start that throws is not repeated and the component still
        // enters the update passes.
        c->started = true;
        SyncEntry(c);
        Guard(c, "Start", [c] { c->Start(); });
    }
}

void Runtime::RunUpdates(int which) {
    switch (which) {
        case 0:
            RunPass<0>();
            break;
        case 1:
            RunPass<1>();
            break;
        default:
            RunPass<2>();
            break;
    }
}

// Walks one pass list, with the hook chosen at compile time. When a hook throws, the handler
// rethrows the current exception inside Guard, so that it is logged like the failure of any other
// hook.
template <int Which>
void Runtime::RunPass() {
    static constexpr const char* hookNames[PassCount] = {"Update", "LateUpdate", "FixedUpdate"};
    const std::vector<uintptr_t>& pass = passes[Which];
    constexpr uintptr_t wanted = EntryAlive | EntryReady;
    const size_t count = pass.size();  // components added during the pass wait for the next frame
    size_t i = 0;
    // One guard around the loop, not one per call; a hook that throws is logged and the pass goes on after it.
    while (i < count) {
        try {
            for (; i < count; ++i) {
                // Read afresh for each call: a hook earlier in this pass may have disabled or
                // destroyed this component, which changes its bits or zeroes the entry.
                const uintptr_t entry = pass[i];
                if ((entry & wanted) != wanted)
                    continue;
                // The low three bits hold flags and must be masked off to get the address back.
                Component* c = reinterpret_cast<Component*>(entry & ~uintptr_t{7});
                if constexpr (Which == 0)
                    c->Update();
                else if constexpr (Which == 1)
                    c->LateUpdate();
                else
                    c->FixedUpdate();
            }
        } catch (...) {
            // An entry still holding the component means its memory is still there to name it.
            if (Component* c = reinterpret_cast<Component*>(pass[i] & ~uintptr_t{7}))
                Guard(c, hookNames[Which], [] { throw; });
            else
                Log::Error(std::string(hookNames[Which]) + " of a component destroyed in it failed");
            // Steps past the entry that threw; without this the outer loop would call the same
            // hook again without end.
            ++i;
        }
    }
}

void Runtime::RunTasks() {
    const TimeState& t = clockState;
    // Timed and next-frame resumptions, in the order they were asked for.
    std::vector<TimedResume> waiting;
    for (auto& r : timedResumes) {
        // The frame test makes a resumption wait at least one frame, even one asked for with zero
        // seconds. Those that are due join the queue behind handles already posted.
        if (t.frameCount > r.frame && t.time >= r.at)
            readyResumes.push_back(r.handle);
        else
            waiting.push_back(r);
    }
    timedResumes.swap(waiting);

    std::vector<std::function<void()>> calls;
    {
        // The lock covers only the swap. A posted call may therefore call Post itself without
        // deadlock; what it posts runs in the next frame.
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
    // Tasks made ready by the posted calls or by other tasks in this loop are resumed in the same
    // frame, in queue order.
    while (!readyResumes.empty()) {
        if (++drained > MaxDrainPerFrame) {
            Log::Warning("Runtime: more than " + std::to_string(MaxDrainPerFrame) +
                         " task resumptions in one frame; the rest wait for the next frame");
            break;
        }
        auto h = readyResumes.front();
        // Removed before it resumes, since the coroutine may queue more handles while it runs, or
        // finish and leave this handle dangling.
        readyResumes.pop_front();
        h.resume();
    }
}

// --- phase callbacks and the main-thread queue -----------------------------------------------------------------

int Runtime::AddPhaseCallback(FramePhase phase, std::function<void()> callback) {
    // Callbacks of one phase run in the order they were added, as tokens are gathered in list
    // order and removal keeps that order.
    int token = nextPhaseToken++;
    phaseCallbacks.push_back({token, phase, std::move(callback)});
    return token;
}

void Runtime::RemovePhaseCallback(int token) {
    std::erase_if(phaseCallbacks, [token](const PhaseCallback& p) { return p.token == token; });
}

void Runtime::Post(std::function<void()> call) {
    // Other threads may call this one. The resume queues below take no lock and belong to the
    // thread that steps the runtime.
    std::lock_guard lock(postMutex);
    posted.push_back(std::move(call));
}

void Runtime::PostResume(std::coroutine_handle<> handle) {
    readyResumes.push_back(handle);
}

void Runtime::ResumeNextFrame(std::coroutine_handle<> handle) {
    // Minus infinity makes the time test in RunTasks pass at once, which leaves only the frame
    // test.
    timedResumes.push_back({handle, clockState.frameCount, -std::numeric_limits<double>::infinity()});
}

void Runtime::ResumeAfter(std::coroutine_handle<> handle, double scaledSeconds) {
    // Measured in scaled time, so a time scale of zero holds the task back for as long as it
    // lasts.
    timedResumes.push_back({handle, clockState.frameCount, clockState.time + scaledSeconds});
}

// --- application -----------------------------------------------------------------------------------------------

void Runtime::SetPaused(bool value) {
    if (paused == value)
        return;
    // Set before the hooks, so a hook that asks for the same state again returns at once.
    paused = value;
    Scope scope(*this);
    // The count is fixed up front and entries are read by index, because hooks may register
    // components and move the list. The new ones are not told of this change.
    size_t count = components.size();
    for (size_t i = 0; i < count; ++i) {
        Component* c = components[i].component;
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
        Component* c = components[i].component;
        // Disabled components are told as well, as long as they have had their Awake. Null marks
        // an entry dropped by DropEntry and not yet compacted.
        if (c == nullptr || c->IsDestroyed() || !c->awoken)
            continue;
        Guard(c, "OnApplicationQuit", [c] { c->OnApplicationQuit(); });
    }
}

// --- objects ---------------------------------------------------------------------------------------------------

void Runtime::RegisterGameObject(std::shared_ptr<GameObject> object) {
    object->runtime = this;
    // Registered through the raw pointer before the shared pointer is moved into the list, which
    // then keeps the object alive until Compact drops it.
    object->id = objects.Register(object.get());
    gameObjects.push_back(std::move(object));
}

void Runtime::RegisterComponent(Component* component) {
    component->runtime = this;
    component->id = objects.Register(component);
    // The component remembers its position here and in each pass list, so its flags can be changed
    // without a search.
    component->listIndex = static_cast<uint32_t>(components.size());
    // Alive but not ready: update hooks are held back until SyncEntry finds the component both
    // enabled and started.
    components.push_back({component, EntryAlive});
    static constexpr uint8_t passHooks[PassCount] = {Component::UpdateHook, Component::LateUpdateHook,
                                                     Component::FixedUpdateHook};
    static_assert(alignof(Component) >= 8, "the pass lists keep flags in the low bits of the address");
    for (int p = 0; p < PassCount; ++p) {
        // A component without the hook is left out of that list, so the pass spends no time on it.
        if (component->hooks & passHooks[p]) {
            component->passIndex[p] = static_cast<uint32_t>(passes[p].size());
            passes[p].push_back(reinterpret_cast<uintptr_t>(component) | EntryAlive);
        }
    }
}

void Runtime::BeginBuild() {
    ++buildDepth;
}

void Runtime::EndBuild() {
    // Builds can nest; queued Awakes wait until the outermost one ends, when all objects of the
    // build are in place.
    if (--buildDepth > 0)
        return;
    std::vector<PendingComponent> batch;
    // An Awake hook may build more objects. Its own Begin and End pair then fills and empties the
    // fresh queue while this batch is still being worked through.
    batch.swap(pendingAwake);
    for (const PendingComponent& pending : batch) {
        if (!objects.IsAlive(pending.id))
            continue;
        Component* c = pending.component;
        // A component on an inactive object is left without its Awake; ActivateComponent gives it
        // one when later called for it.
        if (c->gameObject() == nullptr || !c->gameObject()->activeInHierarchy())
            continue;
        ActivateComponent(c);
    }
}

void Runtime::QueueAwake(Component* component) {
    // The id goes along with the pointer because the component may be destroyed before the build
    // ends.
    pendingAwake.push_back({component, component->Id()});
}

void Runtime::ActivateComponent(Component* c) {
    if (!c->awoken) {
        // Marked before the call, so an Awake that activates its own object does not get a second
        // one. Awake runs for a disabled component too.
        c->awoken = true;
        Guard(c, "Awake", [c] { c->Awake(); });
    }
    // Asked after Awake, which may have destroyed or disabled the component, deactivated its
    // object, or already enabled it through a nested call.
    if (c->IsDestroyed() || !c->isEnabled || c->enableCalled || !c->gameObject()->activeInHierarchy())
        return;
    c->enableCalled = true;
    SyncEntry(c);
    Guard(c, "OnEnable", [c] { c->OnEnable(); });
    // A component that is enabled again after its Start is not queued, so Start runs once in its
    // life.
    if (!c->started)
        pendingStart.push_back({c, c->Id()});
}

void Runtime::DeactivateComponent(Component* c, bool stopRoutines) {
    // OnDisable runs only to match an earlier OnEnable. The ready bit is cleared before the hook,
    // so a pass under way already skips the component.
    if (c->enableCalled) {
        c->enableCalled = false;
        SyncEntry(c);
        Guard(c, "OnDisable", [c] { c->OnDisable(); });
    }
    // Without this flag routines go on while the component is disabled: the runner checks its id
    // and whether its object is active, not whether the component is enabled.
    if (stopRoutines)
        routines->StopAllOn(c);
}

void Runtime::SetEntryFlags(Component* c, uint8_t flags) {
    // Does nothing once the entry has been dropped, so late flag changes during a destroy cannot
    // revive it.
    if (c->listIndex >= components.size() || components[c->listIndex].component != c)
        return;
    components[c->listIndex].flags = flags;
    for (int p = 0; p < PassCount; ++p) {
        // The address is compared as well as the range, since a component without this hook has no
        // entry of its own in the list.
        if (c->passIndex[p] < passes[p].size() &&
            (passes[p][c->passIndex[p]] & ~uintptr_t{7}) == reinterpret_cast<uintptr_t>(c))
            passes[p][c->passIndex[p]] = reinterpret_cast<uintptr_t>(c) | flags;
    }
}

// Ends the component for lookups and update passes while leaving its memory and entry in place, so
// its destroy hooks can still run.
void Runtime::RetireComponent(Component* c) {
    objects.Retire(c->id);
    if (c->listIndex < components.size() && components[c->listIndex].component == c)
        SetEntryFlags(c, static_cast<uint8_t>(components[c->listIndex].flags & ~EntryAlive));
}

// Must follow each change of `started` or `enableCalled`. The other bits are kept, so a retired
// component that is synced again stays not alive.
void Runtime::SyncEntry(Component* c) {
    if (c->listIndex < components.size() && components[c->listIndex].component == c) {
        const uint8_t flags = components[c->listIndex].flags;
        SetEntryFlags(c, static_cast<uint8_t>((flags & ~EntryReady) |
                                              (c->started && c->enableCalled ? EntryReady : 0)));
    }
}

void Runtime::DropEntry(Component* c) {
    if (c->listIndex < components.size() && components[c->listIndex].component == c) {
        for (int p = 0; p < PassCount; ++p) {
            if (c->passIndex[p] < passes[p].size() &&
                (passes[p][c->passIndex[p]] & ~uintptr_t{7}) == reinterpret_cast<uintptr_t>(c))
                passes[p][c->passIndex[p]] = 0;
        }
        components[c->listIndex] = {nullptr, 0};
        ++emptyEntries;
    }
}

// The whole subtree is retired at the moment of the request, so children stop updating and their
// ids die together with the parent, before hooks run.
void Runtime::RetireHierarchy(GameObject* go) {
    for (auto& c : go->AllComponents())
        RetireComponent(c.get());
    objects.Retire(go->Id());
    for (Transform* child : go->transform().children())
        RetireHierarchy(child->gameObject());
}

void Runtime::RequestDestroy(Object* object) {
    // Repeated requests are ignored, so an object enters the queue once. One already taken apart
    // has no runtime and fails the last test.
    if (object == nullptr || object->destroyRequested || object->runtime != this)
        return;
    object->destroyRequested = true;
    if (auto* go = AsGameObject(object)) {
        RetireHierarchy(go);
    } else {
        RetireComponent(static_cast<Component*>(object));
    }
    pendingDestroy.push_back(object);
}

void Runtime::RequestDestroyAfter(Object* object, double scaledSeconds) {
    if (object == nullptr || object->IsDestroyed())
        return;
    // Keeps the id, not the pointer, because the object may be destroyed in some other way before
    // its time comes.
    delayedDestroys.push_back({object->Id(), clockState.time + scaledSeconds});
}

void Runtime::DestroyImmediate(Object* object) {
    if (object == nullptr || object->runtime != this)
        return;
    if (!object->destroyRequested)
        RequestDestroy(object);
    // Taken out of the queue because it is destroyed right here; the deferred run would otherwise
    // meet a pointer that may be freed.
    std::erase(pendingDestroy, object);
    if (auto* go = AsGameObject(object))
        Destroy(go);
    else
        DestroyComponentNow(static_cast<Component*>(object));
}

void Runtime::RunDeferredDestroys() {
    if (!delayedDestroys.empty()) {
        std::vector<DelayedDestroy> waiting;
        for (auto& d : delayedDestroys) {
            // Delayed destroys that have come due join the queue first and so are carried out in
            // this same call.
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
        // Hooks add to pendingDestroy while the batch is walked, so each round works on a list of
        // its own and leaves new requests to the next round.
        batch.swap(pendingDestroy);
        for (Object* object : batch) {
            if (auto* go = AsGameObject(object))
                Destroy(go);
            else
                DestroyComponentNow(static_cast<Component*>(object));
        }
    }
    if (!pendingDestroy.empty())
        Log::Warning("Runtime: destroys still pending after 64 rounds; next frame");
}

void Runtime::Destroy(GameObject* go, bool parentGoing) {
    // A child can be queued itself and also lie under a destroyed parent. Whichever comes second
    // finds the runtime cleared.
    if (go->runtime == nullptr)
        return;  // already taken apart
    // The written order: routines and invokes stop, children go, then this object's hooks, then the id.
    for (auto& c : go->components)
        routines->StopAllOn(c.get());
    if (!go->transform().children().empty()) {
        // A copy, because hooks run by the nested destroys may change the list of children.
        auto children = go->transform().children();
        for (Transform* child : children) {
            GameObject* cgo = child->gameObject();
            // RequestDestroy marks only the object it was given. Marking the child here makes a
            // request from one of its hooks a no-op.
            cgo->destroyRequested = true;
            Destroy(cgo, true);
        }
        go->objectTransform.DropDetachedChildren();
    }
    const ComponentSnapshot snapshot(go->components);
    for (size_t i = 0; i < snapshot.size(); ++i) {
        const std::shared_ptr<Component>& c = snapshot[i];
        if (c->enableCalled) {
            // Cleared before the hook, so a hook that disables its own component does not run
            // OnDisable twice.
            c->enableCalled = false;
            SyncEntry(c.get());
            Guard(c.get(), "OnDisable", [&c] { c->OnDisable(); });
        }
        // OnDestroy answers Awake: a component that never awoke gets none, and the second flag
        // keeps it to a single call.
        if (c->awoken && !c->destroyHookRan) {
            c->destroyHookRan = true;
            Guard(c.get(), "OnDestroy", [&c] { c->OnDestroy(); });
        }
        routines->StopAllOn(c.get());  // a destroy hook may have started one
        RetireComponent(c.get());
        DropEntry(c.get());
    }
    // A scene being torn down drops its roots in one sweep after the last one.
    if (Scene* scene = go->owningScene; scene != nullptr && !scene->tearingDown && go->transform().parent() == nullptr)
        std::erase(scene->roots, go);
    go->objectTransform.DetachAll(parentGoing);
    objects.Retire(go->id);
    // A null runtime marks the object as taken apart. Its memory stays until Compact finds the
    // mark and releases it.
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
        SyncEntry(c);
        Guard(c, "OnDisable", [c] { c->OnDisable(); });
    }
    if (c->awoken && !c->destroyHookRan) {
        c->destroyHookRan = true;
        Guard(c, "OnDestroy", [c] { c->OnDestroy(); });
    }
    // Stops what the two hooks may have started, while the component's own list of routines can
    // still be read.
    routines->StopAllOn(c);
    RetireComponent(c);
    DropEntry(c);
    c->runtime = nullptr;
    // Last: this may free the component (unless a task keeps it alive).
    if (GameObject* owner = c->owner)
        owner->RemoveComponent(c);
}

void Runtime::Compact() {
    if (!needsCompact) {
        // When only single components were destroyed, compacting waits until the gaps are worth
        // it: with 100 entries it takes 26 empty ones, and up to 64 entries are left alone.
        if (components.size() > 64 && emptyEntries * 4 > components.size())
            needsCompact = true;
        if (!needsCompact)
            return;
    }
    needsCompact = false;
    if (emptyEntries > 0) {
        // Erasing keeps the remaining order, so hooks run in the same sequence as before, but
        // positions shift and the stored indexes must be rewritten. This comes before game objects
        // are released, while every remaining pointer can still be followed.
        std::erase_if(components, [](const ComponentEntry& e) { return e.component == nullptr; });
        for (size_t i = 0; i < components.size(); ++i)
            components[i].component->listIndex = static_cast<uint32_t>(i);
        for (int p = 0; p < PassCount; ++p) {
            // Zeroed slots go first; the loop below then writes each survivor's new position
            // through its untagged address.
            std::erase(passes[p], uintptr_t{0});
            for (size_t i = 0; i < passes[p].size(); ++i)
                reinterpret_cast<Component*>(passes[p][i] & ~uintptr_t{7})->passIndex[p] = static_cast<uint32_t>(i);
        }
        emptyEntries = 0;
    }
    // Releasing game objects frees them (and their components) unless a task still holds them.
    std::erase_if(gameObjects, [](const std::shared_ptr<GameObject>& go) { return go->GetRuntime() == nullptr; });
}

std::vector<GameObject*> Runtime::AllGameObjects() const {
    // The result holds plain pointers that own nothing, so they should not be kept past the end of
    // the frame.
    std::vector<GameObject*> out;
    for (auto& go : gameObjects)
        if (!go->IsDestroyed())
            out.push_back(go.get());
    return out;
}

size_t Runtime::LiveComponentCount() const {
    size_t n = 0;
    // Counts by flag because the list also holds empty slots and components that are retired but
    // not yet taken apart.
    for (const ComponentEntry& e : components)
        if (e.flags & EntryAlive)
            ++n;
    return n;
}

void Runtime::ForEachComponent(bool includeInactive, const std::function<bool(Component*)>& visit) const {
    // `visit` must not register components, since growing the list would invalidate this loop.
    // Returning false from it ends the walk.
    for (const ComponentEntry& e : components) {
        if (!(e.flags & EntryAlive))
            continue;
        Component* c = e.component;
        if (!includeInactive && !c->gameObject()->activeInHierarchy())
            continue;
        if (!visit(c))
            return;
    }
}

GameObject* Runtime::FindGameObject(std::string_view name) const {
    // A linear search that gives the earliest registered match; objects that are inactive,
    // themselves or through a parent, are not found.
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
