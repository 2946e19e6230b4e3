#include "platform/engine/RoutineRunner.h"

#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/Log.h"
#include "platform/engine/Runtime.h"

namespace Korvel::Engine {

// --- awaiting inside a routine: each wait records what the runner must check -------------------------------

namespace {
// A wait on a clock or a frame: no condition to carry, and a frame-stepped routine begins one every frame.
Routine::promise_type::SuspendAwaiter Suspend(Routine::promise_type& p, Detail::WaitKind kind, double until = 0) {
    const int64_t frame = p.runner->RuntimeFrame();
    p.runner->NoteWait(p.self, kind, until, frame);
    Detail::PendingWait& to = p.wait;
    to.kind = kind;
    to.until = until;
    to.frame = frame;
    to.negate = false;
    to.child = {};
    if (to.predicate)
        to.predicate = nullptr;
    return {false};
}

Routine::promise_type::SuspendAwaiter SuspendUntil(Routine::promise_type& p, std::function<bool()> predicate,
                                                   bool negate) {
    Routine::promise_type::SuspendAwaiter awaiter = Suspend(p, Detail::WaitKind::Until);
    p.wait.predicate = std::move(predicate);
    p.wait.negate = negate;
    return awaiter;
}
}  // namespace

Routine::promise_type::SuspendAwaiter Routine::promise_type::await_transform(WaitForSeconds w) {
    return Suspend(*this, Detail::WaitKind::Seconds, runner->RuntimeTime() + w.seconds);
}

Routine::promise_type::SuspendAwaiter Routine::promise_type::await_transform(WaitForSecondsRealtime w) {
    return Suspend(*this, Detail::WaitKind::Realtime, runner->RuntimeRealtime() + w.seconds);
}

Routine::promise_type::SuspendAwaiter Routine::promise_type::await_transform(WaitUntil w) {
    if (!w.predicate || w.predicate())
        return {true};
    return SuspendUntil(*this, std::move(w.predicate), false);
}

Routine::promise_type::SuspendAwaiter Routine::promise_type::await_transform(WaitWhile w) {
    if (!w.predicate || !w.predicate())
        return {true};
    return SuspendUntil(*this, std::move(w.predicate), true);
}

Routine::promise_type::SuspendAwaiter Routine::promise_type::await_transform(NextFrame) {
    return Suspend(*this, Detail::WaitKind::NextFrame);
}

Routine::promise_type::SuspendAwaiter Routine::promise_type::await_transform(WaitForEndOfFrame) {
    ++runner->endOfFrameWaits;
    return Suspend(*this, Detail::WaitKind::EndOfFrame);
}

Routine::promise_type::SuspendAwaiter Routine::promise_type::await_transform(WaitForRoutine w) {
    if (!runner->IsRunning(w.handle))
        return {true};
    RoutineRunner* r = runner;
    RoutineHandle awaited = w.handle;
    return SuspendUntil(*this, [r, awaited] { return !r->IsRunning(awaited); }, false);
}

bool Routine::promise_type::ChildAwaiter::await_suspend(std::coroutine_handle<>) {
    RoutineHandle started = parent->runner->StartChild(std::exchange(child, {}), parent->self);
    if (!started)
        return false;  // ended before its first wait: the parent goes straight on
    Detail::PendingWait wait;
    wait.kind = Detail::WaitKind::Child;
    wait.child = started;
    wait.frame = parent->runner->RuntimeFrame();
    parent->wait = std::move(wait);
    return true;
}

// --- the runner -----------------------------------------------------------------------------------------------

RoutineRunner::~RoutineRunner() {
    Shutdown();
}

int64_t RoutineRunner::RuntimeFrame() const {
    return runtime.Clock().frameCount;
}
double RoutineRunner::RuntimeTime() const {
    return runtime.Clock().time;
}
double RoutineRunner::RuntimeRealtime() const {
    return runtime.Clock().unscaledTime;
}

RoutineHandle RoutineRunner::Allocate(Handle coroutine, const Component* host) {
    uint32_t slot;
    if (!freeSlots.empty()) {
        slot = freeSlots.back();
        freeSlots.pop_back();
    } else {
        slot = static_cast<uint32_t>(entries.size());
        entries.emplace_back();
    }
    Entry& e = entries[slot];
    uint32_t generation = e.generation + 1;
    if (generation == 0)
        generation = 1;
    e = Entry{};
    e.generation = generation;
    e.coroutine = coroutine;
    e.host = host;
    e.hostObject = host != nullptr ? host->gameObject() : nullptr;
    e.hostId = host != nullptr ? host->Id() : ObjectId{};
    e.order = nextOrder++;
    RoutineHandle handle{slot, generation};
    coroutine.promise().runner = this;
    coroutine.promise().self = handle;
    active.push_back(handle);
    if (host != nullptr) {
        // The host's own list makes stopping its routines cost what it hosts, not what runs anywhere.
        auto& hosted = const_cast<Component*>(host)->OwnRoutines().hosted;
        if (hosted.size() >= 8 && hosted.size() == hosted.capacity())
            std::erase_if(hosted, [this](RoutineHandle h) { return !IsRunning(h); });
        hosted.push_back(handle);
    }
    ++liveCount;
    return handle;
}

RoutineRunner::Entry* RoutineRunner::Find(RoutineHandle handle) {
    if (!handle || handle.slot >= entries.size())
        return nullptr;
    Entry& e = entries[handle.slot];
    return e.generation == handle.generation && e.coroutine ? &e : nullptr;
}

const RoutineRunner::Entry* RoutineRunner::Find(RoutineHandle handle) const {
    return const_cast<RoutineRunner*>(this)->Find(handle);
}

bool RoutineRunner::IsRunning(RoutineHandle handle) const {
    return Find(handle) != nullptr;
}

RoutineHandle RoutineRunner::Start(Routine routine, Component* host) {
    Handle coroutine = routine.Release();
    if (!coroutine)
        return {};
    RoutineHandle handle = Allocate(coroutine, host);
    Resume(handle);
    return IsRunning(handle) ? handle : RoutineHandle{};
}

RoutineHandle RoutineRunner::StartChild(Handle coroutine, RoutineHandle parent) {
    Entry* p = Find(parent);
    if (!coroutine || p == nullptr) {
        if (coroutine)
            coroutine.destroy();
        return {};
    }
    const Component* host = p->host;
    const GameObject* hostObject = p->hostObject;
    ObjectId hostId = p->hostId;
    RoutineHandle handle = Allocate(coroutine, host);
    entries[handle.slot].hostObject = hostObject;
    entries[handle.slot].hostId = hostId;
    entries[handle.slot].parent = parent;
    Find(parent)->child = handle;
    Resume(handle);
    if (!IsRunning(handle)) {
        if (Entry* again = Find(parent))
            again->child = {};
        return {};
    }
    return handle;
}

bool RoutineRunner::HostLives(const Entry& entry) const {
    if (entry.host == nullptr)
        return true;
    // The id answers first: a destroyed host's memory may already be gone. A live id guarantees the memory, so
    // only then is the host's activation read.
    if (!runtime.Objects().IsAlive(entry.hostId))
        return false;
    // A live host is attached to the object it was started on, and that object lives while its components do.
    const GameObject* owner = entry.hostObject;
    return owner != nullptr && owner->activeInHierarchy();
}

void RoutineRunner::Resume(RoutineHandle handle, bool hostChecked) {
    Entry* e = Find(handle);
    if (e == nullptr || e->running)
        return;
    if (!hostChecked && !HostLives(*e)) {
        Stop(handle);
        return;
    }
    e->running = true;
    Handle coroutine = e->coroutine;
    coroutine.resume();
    e = Find(handle);  // entries may have grown while it ran
    if (e == nullptr)
        return;
    e->running = false;
    if (coroutine.done() || e->stopRequested)
        Finish(handle);
}

void RoutineRunner::Finish(RoutineHandle handle) {
    Entry* e = Find(handle);
    if (e == nullptr)
        return;
    if (e->running) {
        e->stopRequested = true;
        return;
    }
    e->stopRequested = true;
    Handle coroutine = e->coroutine;
    RoutineHandle parent = e->parent;
    RoutineHandle child = e->child;
    std::exception_ptr error = coroutine.promise().error;

    if (child)
        Stop(child);

    e = Find(handle);
    e->coroutine = {};
    if (++e->generation == 0)
        e->generation = 1;
    freeSlots.push_back(handle.slot);
    --liveCount;
    coroutine.destroy();  // runs the routine's scope guards

    if (error) {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& ex) {
            Log::Error(std::string("Routine ended with an error: ") + ex.what());
        } catch (...) {
            Log::Error("Routine ended with an unknown error");
        }
    }

    if (Entry* p = Find(parent)) {
        p->child = {};
        auto& wait = p->coroutine.promise().wait;
        if (wait.kind == Detail::WaitKind::Child && wait.child == handle && !p->running && !p->stopRequested) {
            wait.kind = Detail::WaitKind::None;
            Resume(parent);
        }
    }
}

void RoutineRunner::Stop(RoutineHandle handle) {
    Entry* e = Find(handle);
    if (e == nullptr)
        return;
    if (e->running) {
        e->stopRequested = true;
        if (e->child)
            Stop(e->child);
        return;
    }
    e->stopRequested = true;
    Finish(handle);
}

void RoutineRunner::StopAllOn(const Component* host) {
    if (host == nullptr || !host->routineLists || host->routineLists->hosted.empty())
        return;
    // Routines that stopping these starts on the host are not stopped, as for a snapshot of the running ones.
    std::vector<RoutineHandle> snapshot;
    snapshot.swap(host->routineLists->hosted);
    for (RoutineHandle h : snapshot) {
        Entry* e = Find(h);
        if (e != nullptr && e->host == host)
            Stop(h);
    }
}

bool RoutineRunner::IsDue(const Entry& entry) const {
    const Detail::PendingWait& wait = entry.coroutine.promise().wait;
    const TimeState& clock = runtime.Clock();
    switch (wait.kind) {
        case Detail::WaitKind::None:
            return true;
        case Detail::WaitKind::Seconds:
            return clock.frameCount > wait.frame && clock.time >= wait.until;
        case Detail::WaitKind::Realtime:
            return clock.frameCount > wait.frame && clock.unscaledTime >= wait.until;
        case Detail::WaitKind::Until:
            return clock.frameCount > wait.frame && wait.predicate() != wait.negate;
        case Detail::WaitKind::NextFrame:
            return clock.frameCount > wait.frame;
        case Detail::WaitKind::EndOfFrame:
            return false;
        case Detail::WaitKind::Child:
            return !IsRunning(wait.child);
    }
    return false;
}

void RoutineRunner::NoteWait(RoutineHandle handle, Detail::WaitKind kind, double until, int64_t frame) {
    if (Entry* e = Find(handle)) {
        e->timedKind = kind;
        e->timedUntil = until;
        e->timedFrame = frame;
    }
}

bool RoutineRunner::TimedWaitPending(const Entry& entry) const {
    // A copy of the last wait that began; once met it stays met (the clocks only go forward), so a copy older
    // than the routine's current wait never holds a due routine back.
    const TimeState& clock = runtime.Clock();
    switch (entry.timedKind) {
        case Detail::WaitKind::Seconds:
            return !(clock.frameCount > entry.timedFrame && clock.time >= entry.timedUntil);
        case Detail::WaitKind::Realtime:
            return !(clock.frameCount > entry.timedFrame && clock.unscaledTime >= entry.timedUntil);
        case Detail::WaitKind::NextFrame:
            return clock.frameCount <= entry.timedFrame;
        default:
            return false;
    }
}

void RoutineRunner::RunPass(bool endOfFrame) {
    // Routines started during the pass are appended past `count` and wait for the next one; read by index, since
    // a start may move the list.
    const size_t count = active.size();
    for (size_t i = 0; i < count && i < active.size(); ++i) {
        const RoutineHandle h = active[i];
        Entry* e = Find(h);
        if (e == nullptr || e->running || e->stopRequested)
            continue;
        // A timed wait still running needs neither its host nor its frame looked at: it is not resumed either way,
        // and a destroyed or deactivated host stops it itself.
        if (!endOfFrame && TimedWaitPending(*e))
            continue;
        if (!HostLives(*e)) {
            // Before the wait is asked: a condition may read its dead host.
            Stop(h);
            continue;
        }
        auto& wait = e->coroutine.promise().wait;
        bool due;
        if (endOfFrame) {
            due = wait.kind == Detail::WaitKind::EndOfFrame;
        } else if (wait.kind != Detail::WaitKind::Until) {
            due = IsDue(*e);
        } else {
            // While its condition runs the routine counts as running: a condition that stops it (deactivating its
            // host, say) must not free the frame that holds the condition under the call.
            e->running = true;
            bool failed = false;
            try {
                due = IsDue(*e);
            } catch (const std::exception& ex) {
                Log::Error(std::string("Routine wait condition failed: ") + ex.what());
                failed = true;
            } catch (...) {
                Log::Error("Routine wait condition failed with an unknown error");
                failed = true;
            }
            e = Find(h);  // the condition may have started routines and moved the entries
            e->running = false;
            if (failed || e->stopRequested) {
                e->stopRequested = true;
                Finish(h);
                continue;
            }
        }
        if (!due)
            continue;
        // A condition may have destroyed or deactivated the host; nothing else between here and the check can.
        const bool hostChecked = wait.kind != Detail::WaitKind::Until;
        wait.kind = Detail::WaitKind::None;
        if (wait.predicate)
            wait.predicate = nullptr;
        Resume(h, hostChecked);
    }
    if (active.size() != liveCount)  // some have finished
        std::erase_if(active, [this](RoutineHandle h) { return Find(h) == nullptr; });
}

void RoutineRunner::RunDue() {
    RunPass(false);
}
void RoutineRunner::RunEndOfFrame() {
    // Only a routine that waited for the end of the frame since the last pass can be due in this one; a routine
    // whose host died this frame is stopped by the host's destroy, later in the same frame, before its hooks.
    if (endOfFrameWaits == 0)
        return;
    endOfFrameWaits = 0;
    RunPass(true);
}

void RoutineRunner::Shutdown() {
    for (Entry& e : entries) {
        if (e.coroutine) {
            Handle c = e.coroutine;
            e.coroutine = {};
            c.destroy();
        }
    }
    entries.clear();
    freeSlots.clear();
    active.clear();
    liveCount = 0;
}

}  // namespace Korvel::Engine
